// The codecs' reading of entries, written once: the loops that read a run
// of entries of a format in either byte order into values and bits. No
// include guard: formats.cpp includes it once for each instruction set,
// inside a namespace of the set's own and between pragmas that compile it
// for the set. It includes nothing itself, since it is included inside a
// namespace.

// How the bits of an entry are its value: as a floating-point format's, or
// as a signed or unsigned integer's.
enum class Value { binary32, binary64, binary16, bfloat16, signed_integer, unsigned_integer };

// A word's bytes in the other order, by shifts and masks (which the
// compiler makes a byte swap, of a whole vector where the set has a
// shuffle of bytes).
template <typename Word>
[[gnu::always_inline]] inline Word swapped(Word word)
{
    Word reversed = 0;
    for (std::size_t b = 0; b < sizeof word; ++b) {
        reversed = static_cast<Word>(reversed << 8 | ((word >> (8 * b)) & 0xFF));
    }
    return reversed;
}

// The word of size bytes at bytes, stored in that byte order.
template <std::size_t size, bool big_endian>
[[gnu::always_inline]] inline std::uint64_t word_at(const unsigned char* bytes)
{
    if constexpr (size == 1 || size == 2 || size == 4 || size == 8) {
        using Word = std::conditional_t<
            size == 1, std::uint8_t,
            std::conditional_t<size == 2, std::uint16_t, std::conditional_t<size == 4, std::uint32_t, std::uint64_t>>>;
        Word word = 0;
        std::memcpy(&word, bytes, size);
        if constexpr (size > 1 && big_endian != (std::endian::native == std::endian::big)) {
            word = swapped(word);
        }
        return word;
    } else {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < size; ++b) {
            word |= std::uint64_t{bytes[b]} << (8 * (big_endian ? size - 1 - b : b));
        }
        return word;
    }
}

// binary16 as a double, which holds each one exactly.
[[gnu::always_inline]] inline double binary16_value(std::uint64_t bits)
{
    const double sign = (bits >> 15) != 0 ? -1 : 1;
    const auto exponent = static_cast<int>((bits >> 10) & 0x1F);
    const auto fraction = static_cast<double>(bits & 0x3FF);
    if (exponent == 0x1F) {
        return fraction == 0 ? sign * HUGE_VAL : std::copysign(std::nan(""), sign);
    }
    // Scaled by a power of two, exactly: 2^-24 for a subnormal, else
    // 2^(exponent - 25), made from its bits.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(std::max(exponent, 1) - 25 + 1023) << 52);
    return sign * (exponent == 0 ? fraction : 1024 + fraction) * scale;
}

// The value of an entry's bits, of size bytes. A signed integer is
// sign-extended through a 32-bit integer where it fits one, which converts
// to a double a few lanes at a time; bfloat16 is the high half of a
// binary32.
template <Value value, std::size_t size>
[[gnu::always_inline]] inline double value_of(std::uint64_t bits)
{
    if constexpr (value == Value::binary32) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    } else if constexpr (value == Value::binary64) {
        return std::bit_cast<double>(bits);
    } else if constexpr (value == Value::binary16) {
        return binary16_value(bits);
    } else if constexpr (value == Value::bfloat16) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits << 16));
    } else if constexpr (value == Value::signed_integer && size <= 4) {
        constexpr unsigned unused = 32 - 8 * size;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) << unused) >> unused;
    } else if constexpr (value == Value::signed_integer) {
        return static_cast<double>(static_cast<std::int64_t>(bits));
    } else {
        return static_cast<double>(bits);
    }
}

// The reading: the loop compiled for each byte order, with or without the
// bits, and for a run of consecutive entries or entries picked out.
template <std::size_t size, Value value, bool big_endian, bool with_bits>
[[gnu::always_inline]] inline void decode_in_order(const EntryRun& run, double* values, std::uint64_t* bits)
{
    // Copies, which the stores into bits (of the type of a size_t) cannot
    // alias.
    const std::size_t count = run.count;
    const std::size_t pitch = run.pitch;
    const std::size_t* const k = run.k;
    const unsigned char* const first = run.first;
    auto put = [&](std::size_t j, const unsigned char* at) {
        const std::uint64_t word = word_at<size, big_endian>(at);
        if constexpr (with_bits) {
            bits[j] = word;
        }
        values[j] = value_of<value, size>(word);
    };
    if (k == nullptr && pitch == size) {
        // Entries one after another, the common case, in lanes.
        const unsigned char* const at = first + run.from * size;
        for (std::size_t j = 0; j < count; ++j) {
            put(j, at + j * size);
        }
        return;
    }
    for (std::size_t j = 0; j < count; ++j) {
        put(j, first + (k == nullptr ? run.from + j : k[j]) * pitch);
    }
}

template <std::size_t size, Value value>
void decode(const EntryRun& run, double* values, std::uint64_t* bits)
{
    if (bits == nullptr && run.big_endian) {
        decode_in_order<size, value, true, false>(run, values, bits);
    } else if (bits == nullptr) {
        decode_in_order<size, value, false, false>(run, values, bits);
    } else if (run.big_endian) {
        decode_in_order<size, value, true, true>(run, values, bits);
    } else {
        decode_in_order<size, value, false, true>(run, values, bits);
    }
}
