// The operations of vector_kernel.hpp that GCC's and Clang's vector
// extensions give for a register of any width: the loads, the arithmetic,
// the shifts, the logic and the interleaving of its 64-bit and 16-bit
// lanes, and its doubles, written once for every instruction set's line
// writer. The writers define the rest, which only their intrinsics give.
// No include guard: each writer includes it inside its own namespace and
// target region, after its register_bytes, as it includes the kernel; it
// includes nothing itself (the writer includes <cstring> and <utility>).
//
// A register is a vector of 64-bit integers for the extensions, as the
// sets' __m256i and __m512i are, and is cast to one of unsigned 16-bit or
// 64-bit lanes (the same bits): each operation is then the one instruction
// that its intrinsic is.

struct LaneOperations {
    // A line for each 64-bit lane.
    static constexpr std::size_t lines = register_bytes / 8;
    // As __m256i and __m512i are, and __m256d and __m512d; the same bits as
    // unsigned lanes of 64 and of 16 bits, by a cast; and the half register
    // that a batch's entries fill. (typedefs: an alias declaration drops
    // the attribute.)
    typedef long long Integers __attribute__((vector_size(register_bytes)));
    typedef double Doubles __attribute__((vector_size(register_bytes)));
    typedef unsigned long long Lanes64 __attribute__((vector_size(register_bytes)));
    typedef unsigned short Lanes16 __attribute__((vector_size(register_bytes)));
    typedef long long Bits __attribute__((vector_size(register_bytes / 2)));

    template <typename Lane>
    static Integers load(const Splat<Lane>& constant)
    {
        Integers loaded;
        std::memcpy(&loaded, constant.lanes.data(), sizeof loaded);
        return loaded;
    }
    static Doubles load_doubles(const Splat<double>& constant)
    {
        Doubles loaded;
        std::memcpy(&loaded, constant.lanes.data(), sizeof loaded);
        return loaded;
    }
    static Bits load_entries(const float* entries)
    {
        Bits loaded;
        std::memcpy(&loaded, entries, sizeof loaded);
        return loaded;
    }

    static Integers sub64(Integers a, Integers b)
    {
        return a - b;
    }
    template <int n>
    static Integers shift_left64(Integers a)
    {
        return a << n;
    }
    template <int n>
    static Integers shift_right64(Integers a)
    {
        return (Integers)((Lanes64)a >> n);
    }
    static Integers mullo16(Integers a, Integers b)
    {
        return (Integers)((Lanes16)a * (Lanes16)b);
    }
    static Integers sub16(Integers a, Integers b)
    {
        return (Integers)((Lanes16)a - (Lanes16)b);
    }
    template <int n>
    static Integers shift_left16(Integers a)
    {
        return (Integers)((Lanes16)a << n);
    }
    template <int n>
    static Integers shift_right16(Integers a)
    {
        return (Integers)((Lanes16)a >> n);
    }
    static Integers or_bits(Integers a, Integers b)
    {
        return a | b;
    }
    // Interleaved 16-bit lanes, from the low or the high halves of each
    // 128-bit lane of a and of b, as the sets' unpack instructions take
    // them: lane k of the result, at j = k % 8 in its 128-bit lane, from a
    // where j is even and b where it is odd.
    static constexpr int unpacked_from(bool high, std::size_t k)
    {
        const std::size_t block = k / 8;
        const std::size_t j = k % 8;
        return static_cast<int>((j % 2 == 0 ? 0 : register_bytes / 2) + block * 8 + (high ? 4 : 0) + j / 2);
    }
    template <bool high, std::size_t... k>
    static Integers unpack16(Integers a, Integers b, std::index_sequence<k...> /*lanes*/)
    {
        return (Integers)__builtin_shufflevector((Lanes16)a, (Lanes16)b, unpacked_from(high, k)...);
    }
    static Integers unpack_low16(Integers a, Integers b)
    {
        return unpack16<false>(a, b, std::make_index_sequence<register_bytes / 2>{});
    }
    static Integers unpack_high16(Integers a, Integers b)
    {
        return unpack16<true>(a, b, std::make_index_sequence<register_bytes / 2>{});
    }

    static Doubles add(Doubles a, Doubles b)
    {
        return a + b;
    }
    // value in every lane (value - 0 is value, -0 and NaNs too).
    static Doubles set1(double value)
    {
        return value - Doubles{};
    }
    // first + k in lane k.
    static Doubles first_lanes(double first)
    {
        Doubles lanes{};
        for (std::size_t k = 0; k < register_bytes / sizeof(double); ++k) {
            lanes[k] = static_cast<double>(k);
        }
        return set1(first) + lanes;
    }
    static Integers as_integers(Doubles a)
    {
        return (Integers)a;
    }

    // The multipliers by 100 and 10 of the digits, in 16-bit lanes. The
    // compiler would turn a multiplication by a known constant into a chain
    // of shifts and adds, five instructions for one here: an empty asm hides
    // their values (in any vector register, "v").
    struct Multipliers {
        Integers hundred;
        Integers ten;
    };
    static Multipliers multipliers()
    {
        Multipliers multipliers{(Integers)(Lanes16{} + 100), (Integers)(Lanes16{} + 10)};
        asm("" : "+v"(multipliers.hundred), "+v"(multipliers.ten));
        return multipliers;
    }
};
