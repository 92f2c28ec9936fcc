// What --plot draws, as the entries are measured: the largest error in each
// half degree of the angle, the first entry that has it, and the worst
// entries beyond the tolerance.
#ifndef SINE_TABLE_CHECK_MEASURE_ERROR_BINS_HPP
#define SINE_TABLE_CHECK_MEASURE_ERROR_BINS_HPP

#include "sine_table_check/measure/reference.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace sine_table_check {

class ErrorBins {
public:
    static constexpr std::size_t bins = 720;
    // How many of the worst entries beyond the tolerance are kept, for the
    // plot's labels.
    static constexpr std::size_t labels = 5;

    struct Bin {
        bool filled = false;
        // How many of its entries are beyond the tolerance.
        std::size_t beyond = 0;
        double max_error = 0;
        // The first entry with the largest error, whatever the order in
        // which the entries are counted.
        std::size_t entry = 0;

        void count(std::size_t k, double error)
        {
            if (!filled || error > max_error || (error == max_error && k < entry)) {
                filled = true;
                max_error = error;
                entry = k;
            }
        }
    };

    struct Worst {
        std::size_t entry;
        Angle angle;
        double error;
    };

    // Counts entry k at angle, with its error and whether it is beyond the
    // tolerance. Inline: it runs for every entry.
    void add(std::size_t k, Angle angle, double error, bool beyond)
    {
        Bin& bin = bin_of(angle);
        bin.count(k, error);
        bin.beyond += beyond ? 1 : 0;
        if (beyond) {
            keep_if_worst({k, angle, error});
        }
    }

    // Counts the entries first + c, c < count, of a chunk from the angle of
    // the first on, all in one bin, whose verdicts the double sines settled,
    // all of them, within a tolerance that is not 0: their errors, the
    // largest most_error.
    void add_settled(std::size_t first, Angle angle, std::size_t count, const std::array<double, quick_chunk>& errors,
                     double most_error);

    // How many of the first count angles of a progression, which increase,
    // fall in the bin of the first: a chunk of entries cut there lies in one
    // bin, and its largest error is its bin's.
    static std::size_t in_one_bin(const sine_table::Progression& angles, unsigned long unit, std::size_t count);

    // Counts what the bins of the same table's entries after all of these
    // have counted.
    void add(const ErrorBins& later);

    // Every bin, from 0 degrees on: those that no entry reached are not
    // filled.
    [[nodiscard]] std::array<Bin, bins> all() const;

    // The worst entries beyond the tolerance, worst first (the first entry
    // of equal errors first), at most labels of them.
    [[nodiscard]] const std::vector<Worst>& worst() const
    {
        return worst_;
    }

private:
    void keep_if_worst(const Worst& worst);

    // The bin of an angle, there to be counted in.
    static std::size_t bin_index(Angle angle)
    {
        return std::min(static_cast<std::size_t>(degrees_of(angle) * 2), bins - 1);
    }
    Bin& bin_of(Angle angle)
    {
        const std::size_t b = bin_index(angle);
        return b - first_bin_ < bins_.size() ? bins_[b - first_bin_] : grow_to(b);
    }
    Bin& grow_to(std::size_t b);

    // The bins from first_bin_ on that entries have reached: a plot of the
    // entries of a few degrees, one thread's share, holds only theirs.
    std::size_t first_bin_ = 0;
    std::vector<Bin> bins_;
    std::vector<Worst> worst_;
};

} // namespace sine_table_check

#endif
