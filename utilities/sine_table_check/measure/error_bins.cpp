#include "sine_table_check/measure/error_bins.hpp"

#include <algorithm>
#include <cmath>

namespace sine_table_check {

void ErrorBins::add_settled(std::size_t first, Angle angle, std::size_t count,
                            const std::array<double, quick_chunk>& errors, double most_error)
{
    // Only a larger error moves a bin's largest: these entries come after
    // those counted in it.
    Bin& bin = bin_of(angle);
    if (!bin.filled || most_error > bin.max_error) {
        bin.count(first + first_of(errors, most_error, count), most_error);
    }
}

std::size_t ErrorBins::in_one_bin(const sine_table::Progression& angles, unsigned long unit, std::size_t count)
{
    // The angles increase, 0.001 degrees apart or less: a chunk of them
    // spans one bin, or two. The first of the second is next to where the
    // progression reaches the end of the first bin, and is found from there
    // a step at a time: the first angle there whose bin is not the first's,
    // after one whose bin is.
    auto bin_at = [&](std::size_t j) { return bin_index({angles.x(static_cast<int>(j)), unit}); };
    const std::size_t b = bin_at(0);
    if (bin_at(count - 1) == b) {
        return count;
    }
    const double bin_end = static_cast<double>(b + 1) / 2 * static_cast<double>(unit) / 360;
    const double near = std::ceil((bin_end - angles.start) / angles.step) - angles.offset;
    auto j = static_cast<std::size_t>(std::clamp(near, 1.0, static_cast<double>(count - 1)));
    while (j > 1 && bin_at(j - 1) != b) {
        --j;
    }
    while (bin_at(j) == b) {
        ++j;
    }
    return j;
}

ErrorBins::Bin& ErrorBins::grow_to(std::size_t b)
{
    if (bins_.empty()) {
        // Room for a thread's share of the table, a few degrees, at once.
        constexpr std::size_t share = 16;
        bins_.reserve(share);
        first_bin_ = b;
    }
    if (b < first_bin_) {
        bins_.insert(bins_.begin(), first_bin_ - b, Bin{});
        first_bin_ = b;
    }
    if (b - first_bin_ >= bins_.size()) {
        bins_.resize(b - first_bin_ + 1);
    }
    return bins_[b - first_bin_];
}

void ErrorBins::keep_if_worst(const Worst& worst)
{
    // Entries come in order, so an equal error of a later entry ranks below.
    const auto after =
        std::find_if(worst_.begin(), worst_.end(), [&](const Worst& kept) { return worst.error > kept.error; });
    if (static_cast<std::size_t>(after - worst_.begin()) < labels) {
        worst_.insert(after, worst);
        if (worst_.size() > labels) {
            worst_.pop_back();
        }
    }
}

void ErrorBins::add(const ErrorBins& later)
{
    if (!later.bins_.empty()) {
        (void)grow_to(later.first_bin_ + later.bins_.size() - 1);
    }
    for (std::size_t c = 0; c < later.bins_.size(); ++c) {
        const Bin& bin = later.bins_[c];
        Bin& into = grow_to(later.first_bin_ + c);
        if (bin.filled) {
            into.count(bin.entry, bin.max_error);
        }
        into.beyond += bin.beyond;
    }
    for (const Worst& worst : later.worst_) {
        keep_if_worst(worst);
    }
}

std::array<ErrorBins::Bin, ErrorBins::bins> ErrorBins::all() const
{
    std::array<Bin, bins> all{};
    std::copy(bins_.begin(), bins_.end(), all.begin() + static_cast<std::ptrdiff_t>(first_bin_));
    return all;
}

} // namespace sine_table_check
