// The vectorised line writers' kernel, written once for every vector width:
// the dump's lines several at a time, 4 with AVX2, 8 with AVX-512, for
// entries whose text has one integer digit, every finite x with |x| < 10 but
// for the few that round up to 10.000000 (a batch with anything else goes to
// the scalar formatter whole). The text is that of printf's "%f", as in
// fixed_format.hpp, and so is the arithmetic, in vector lanes:
//
// 1. Millionths. |x| as a double times 10^6 is exact (24 bits of mantissa
//    times 15625 * 2^6), so a fused multiply-add of it and 2^52 rounds it
//    once, to an integer, to nearest with ties to even as printf rounds,
//    left in the low 52 bits. The sum is below 2^52 + 10^7 exactly when the
//    text has one integer digit; NaNs and infinities fail that comparison
//    too. The angle of line j of a segment is angle + j * step, a float, so
//    its millionths are exactly j * (step * 10^6) + angle * 10^6, which one
//    fused multiply-add gives with no rounding at all; adding 2^52 then
//    rounds them as for the entry. A segment's angles share their hundreds
//    digit, whose 10^8 millionths are taken off, leaving less than 10^8.
// 2. Digits. Each n < 10^8 is in the low 32 bits of its 64-bit lane, where
//    the multiplications of 32-bit lanes take it, with zeros above it up to
//    the exponent bits of 2^52, which a shift left by 16 pushes out of the
//    lane. n / 10^4 is (n * by_10000) >> 40, and n * 2^16 minus that
//    quotient times 10^4 * 2^16 - 1 is the rest times 2^16 plus the
//    quotient: the angle's two halves of 4 digits in two 16-bit lanes, the
//    entry's in the two above. Each of these x < 10^4 is split in 16-bit
//    lanes into x / 100 = (x * by_100) >> 19 and the rest, and each of those
//    into y / 10 = (y * by_10) >> 16 and the rest, exact in their ranges
//    (vector_constants.hpp checks each at compile time). The pairs of digits
//    become bytes, '0' added, and are interleaved so that each line has its
//    16 digits in one 128-bit lane: the angle's 8, then the entry's 8.
// 3. Layout. A line is line_start, the angle, line_middle, [-] digit "." 6
//    digits "\n": line_length_less_digits_and_sign + (the angle's integer
//    digits) + (the sign) bytes, at most 28. Each line's 8 angle digits and
//    8 entry digits are put in a 256-bit register (or half of one), each
//    beside 8 constant characters (the hundreds digit among them), and one
//    byte shuffle lays down the whole line: the first 16 bytes from the
//    angle's 128-bit lane, the rest from the entry's, by the layout for the
//    sign of the entry. Lines are stored 32 bytes each, in order, each at
//    the end of the one before: the bytes beyond a line's end are
//    overwritten by the next line, or lie in the caller's slack.
//
// Every lane runs the same instructions, so a pattern's text cannot depend
// on its lane but through the layout, which the exhaustive check covers by
// putting every pattern in every lane.
//
// The kernel is templates over V, one instruction set's vector types and
// operations (Avx2 in vector_lines_avx2.cpp, Avx512 in vector_lines_avx512.cpp):
// the numbers, a batch's stages and the batch loop are here, once; what only
// a set can do (loading and testing the entries, the layout, which moves
// bytes between lanes) is its own. Each set's file includes this header
// inside its own namespace, between pragmas that compile everything in it
// for that set, so that nothing here is ever compiled for another; it
// includes nothing itself.
//
// What V provides: lines; the types Integers, Doubles and Bits (the bits of
// a batch's entries); load and load_doubles of a Splat; in 64-bit lanes
// mul32 (of their low 32 bits), sub64, shift_left64<n> and shift_right64<n>;
// in 16-bit lanes mulhi16, mullo16, sub16, shift_left16<n> and
// shift_right16<n>; or_bits, or3, unpack_low16 and unpack_high16; fmadd,
// add, set1 and first_lanes (first, first + 1, ...) of doubles, and
// as_integers; load_entries, magnitudes, all_below and signs of a batch's
// entries; Multipliers and multipliers(); Constants, with the fields
// multipliers, hundreds, first and step, and constants<digits>(segment
// constants); and lay_out<digits>(out, digits, constants).

// The angles and entries of a batch in halves of 4 digits, from their
// millionths: each line's in a 64-bit lane, in 16-bit lanes the angle's
// upper and lower half, then the entry's; and the signs of the entries,
// bit j for line j.
template <typename V>
struct Halves {
    typename V::Integers halves;
    unsigned signs;
};

template <typename V>
[[gnu::always_inline]] inline typename V::Integers halves(typename V::Integers angles, typename V::Integers entries)
{
    const auto angle_quotients = V::template shift_right64<by_10000_shift>(V::mul32(angles, V::load(by_10000_splat)));
    const auto entry_quotients = V::template shift_right64<by_10000_shift>(V::mul32(entries, V::load(by_10000_splat)));
    const auto angle_fours =
        V::sub64(V::template shift_left64<16>(angles), V::mul32(angle_quotients, V::load(rest_and_quotient)));
    const auto entry_fours =
        V::sub64(V::template shift_left64<16>(entries), V::mul32(entry_quotients, V::load(rest_and_quotient)));
    return V::or_bits(angle_fours, V::template shift_left64<32>(entry_fours));
}

// The digits of a batch's lines, one line in each 128-bit lane: the angle's
// 8 digits, then the entry's, as text (lines 0, 2, ... in even, 1, 3, ... in
// odd); and the signs of the entries.
template <typename V>
struct LineDigits {
    typename V::Integers even;
    typename V::Integers odd;
    unsigned signs;
};

template <typename V>
[[gnu::always_inline]] inline LineDigits<V> digits_of(const Halves<V>& numbers,
                                                      const typename V::Multipliers& multipliers)
{
    constexpr int hundreds_shift = by_100_shift - 16;
    static_assert(by_10_shift == 16, "the tens are the high half of the product");
    const auto fours = numbers.halves;
    const auto hundreds = V::template shift_right16<hundreds_shift>(V::mulhi16(fours, V::load(by_100_splat)));
    const auto rests = V::sub16(fours, V::mullo16(hundreds, multipliers.hundred));
    const auto hundreds_tens = V::mulhi16(hundreds, V::load(by_10_splat));
    const auto hundreds_ones = V::sub16(hundreds, V::mullo16(hundreds_tens, multipliers.ten));
    const auto rests_tens = V::mulhi16(rests, V::load(by_10_splat));
    const auto rests_ones = V::sub16(rests, V::mullo16(rests_tens, multipliers.ten));
    const auto high_pairs = V::or3(hundreds_tens, V::template shift_left16<8>(hundreds_ones), V::load(zero_digits));
    const auto low_pairs = V::or3(rests_tens, V::template shift_left16<8>(rests_ones), V::load(zero_digits));
    return {V::unpack_low16(high_pairs, low_pairs), V::unpack_high16(high_pairs, low_pairs), numbers.signs};
}

// Starts the lines of angles j, j + 1, ... of the segment (j in doubles in
// each lane), or returns false if an entry is out of range.
template <typename V>
[[gnu::always_inline]] inline bool start_lines(Halves<V>& started, typename V::Doubles j, const float* entries,
                                               const typename V::Constants& constants)
{
    const auto bits = V::load_entries(entries);
    const auto entry_sums = V::fmadd(V::magnitudes(bits), V::load_doubles(million), V::load_doubles(two_to_the_52s));
    if (!V::all_below(entry_sums, V::load_doubles(in_ranges))) {
        return false;
    }
    const auto angle_sums = V::add(V::fmadd(j, constants.step, constants.first), V::load_doubles(two_to_the_52s));
    started = {halves<V>(V::sub64(V::as_integers(angle_sums), constants.hundreds), V::as_integers(entry_sums)),
               V::signs(bits)};
    return true;
}

// The lines of a segment V::lines at a time, from line first on, in the
// stages of write_batches:
//
// - start(started, entries) reads the entries of the next batch and makes
//   the numbers of its angles and entries in halves of 4 digits, or returns
//   false if an entry is out of range;
// - digits(digits, started) makes their digits as text;
// - lay_out(out, digits) writes the lines at out and returns their end.
template <typename V, int angle_digits>
struct Batch {
    static constexpr std::size_t lines = V::lines;
    using Started = Halves<V>;
    using Digits = LineDigits<V>;

    Batch(const Segment& segment, std::size_t first)
        : constants(V::template constants<angle_digits>(segment_constants(segment, angle_digits))),
          j(V::first_lanes(static_cast<double>(first)))
    {}

    bool start(Started& started, const float* entries)
    {
        const bool in_range = start_lines<V>(started, j, entries, constants);
        j = V::add(j, V::set1(lines));
        return in_range;
    }

    void digits(Digits& lines_digits, const Started& started)
    {
        lines_digits = digits_of<V>(started, constants.multipliers);
    }

    char* lay_out(char* out, const Digits& lines_digits)
    {
        return V::template lay_out<angle_digits>(out, lines_digits, constants);
    }

    typename V::Constants constants;
    typename V::Doubles j;
};

// Writes the segment's lines from line j on, a batch at a time, until fewer
// than a batch are left or a batch has an entry out of range; returns where
// it stopped.
//
// The stages of three consecutive batches are interleaved: each turn of the
// loop lays out one batch, makes the digits of the next and starts the one
// after. A batch's work is one long chain of dependent multiplications; done
// in order, its later instructions, issued long before their inputs are
// ready, fill the CPU's vector scheduler, and the next batch cannot start.
// Interleaved, each stage finds its inputs made a turn before (bench/README.md
// has what that saves). The loop makes two turns,
// in which the two sets of a batch started and a batch's digits trade
// places, so that no turn copies them. A batch that cannot start ends the
// loop once the batches before it are written.
//
// It is inlined into write_batches_of, where nothing in the loop is called,
// so that the constants stay in registers; the segment's fields are copied,
// since the stores could change them for all the compiler knows.
template <typename Batch>
[[gnu::always_inline]] inline std::size_t write_batches(char*& out_ref, const Segment& segment, std::size_t j,
                                                        Batch& batch)
{
    constexpr std::size_t lines = Batch::lines;
    const float* const entries = segment.entries;
    const std::size_t count = segment.count;
    char* out = out_ref;
    typename Batch::Started started;
    typename Batch::Started other_started;
    typename Batch::Digits digits;
    typename Batch::Digits other_digits;
    if (j + lines <= count && batch.start(started, entries + j)) {
        batch.digits(digits, started);
        bool next_started = j + 2 * lines <= count && batch.start(started, entries + j + lines);
        // Each turn lays out the batch of line j from its digits, makes the
        // digits of the next from its start, and starts the one after.
        while (next_started) {
            next_started = j + 3 * lines <= count && batch.start(other_started, entries + j + 2 * lines);
            batch.digits(other_digits, started);
            out = batch.lay_out(out, digits);
            j += lines;
            if (!next_started) {
                digits = other_digits;
                break;
            }
            next_started = j + 3 * lines <= count && batch.start(started, entries + j + 2 * lines);
            batch.digits(digits, other_started);
            out = batch.lay_out(out, other_digits);
            j += lines;
        }
        out = batch.lay_out(out, digits);
        j += lines;
    }
    out_ref = out;
    return j;
}

template <typename V, int angle_digits>
std::size_t write_batches_of(char*& out, const Segment& segment, std::size_t j)
{
    Batch<V, angle_digits> batch(segment, j);
    return write_batches(out, segment, j, batch);
}

// A segment's lines, a batch at a time by write_batches_of (which stops at
// the end or at a batch it cannot write) and one at a time for the others.
template <typename V, int angle_digits>
char* write_segment_of(char* out, const Segment& segment)
{
    constexpr std::size_t batch = V::lines;
    std::size_t j = 0;
    while (j + batch <= segment.count) {
        j = write_batches_of<V, angle_digits>(out, segment, j);
        if (j + batch <= segment.count) {
            out = write_lines_one_by_one(out, segment, j, batch);
            j += batch;
        }
    }
    return write_lines_one_by_one(out, segment, j, segment.count - j);
}

// The set's segment writers.
template <typename V>
constexpr SegmentWriters segment_writers_of()
{
    return {{write_segment_of<V, 1>, write_segment_of<V, 2>, write_segment_of<V, 3>}, V::lines};
}
