/*
 * Measures the purity of a tone read from a table. It takes the table's error from the exact sine
 * at each sample, transforms that error, adds the ideal tone back into its bin, and turns the
 * bins' powers into ratios in decibels. The spur, noise and harmonic sums all leave out DC and the
 * tone's own bin.
 */
#include "sine_table_check/measure/tone_figures.hpp"

#include "sine_table/sine.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace sine_table_check {

namespace {

// A real FFT's plan for L samples, freed at the end of its scope.
class RealFft {
public:
    // kissfft allocates the plan itself when given no memory, and returns null for an odd length
    // too, which then also throws.
    explicit RealFft(std::uint64_t samples) : plan_(kiss_fftr_alloc(static_cast<int>(samples), 0, nullptr, nullptr))
    {
        if (plan_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~RealFft()
    {
        kiss_fftr_free(plan_);
    }
    // A copy would free the same plan twice.
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    void transform(const std::vector<float>& samples, std::vector<kiss_fft_cpx>& bins) const
    {
        kiss_fftr(plan_, samples.data(), bins.data());
    }

private:
    kiss_fftr_cfg plan_;
};

// The bin that harmonic h of the tone folds into: hK taken mod L, then
// reflected about L / 2.
std::uint64_t folded_bin(std::uint64_t harmonic, std::uint64_t cycles, std::uint64_t samples)
{
    // With K = 3 and L = 16, harmonic 3 gives 9, which reflects to bin 7.
    const std::uint64_t bin = harmonic * cycles % samples;
    return bin > samples / 2 ? samples - bin : bin;
}

double decibels(double ratio)
{
    return 10 * std::log10(ratio);
}

} // namespace

ToneFigures tone_figures(const Options& options, const TableFunction& function)
{
    const std::uint64_t samples = options.samples;
    const std::uint64_t cycles = options.tone;
    const std::uint64_t steps = function.steps();
    // The options hold the tone below half a record of 16 samples or more.
    if (samples < 16 || cycles == 0 || cycles >= samples / 2) {
        return {};
    }
    // The tone's error from the exact sine, sample by sample.
    std::vector<float> errors(samples);
    for (std::uint64_t n = 0; n < samples; ++n) {
        const std::uint64_t m = n * cycles % samples;
        // i + f is the phase m / L in steps: with L = 16 and 8 steps, m = 3 gives 24 / 16, so i =
        // 1 and f = 0.5.
        const std::uint64_t i = m * steps / samples;
        const double f = static_cast<double>(m * steps % samples) / static_cast<double>(samples);
        const double value = options.binary32_arithmetic ? function.float_value(i, f) : function.value(i, f);
        const double sine = sine_table::sine({static_cast<double>(m), static_cast<unsigned long>(samples)});
        // Subtracted in double before narrowing, so the float's precision goes to the small error
        // and not to the tone.
        errors[n] = static_cast<float>(value - sine);
    }
    std::vector<kiss_fft_cpx> bins(samples / 2 + 1);
    RealFft(samples).transform(errors, bins);
    // One-sided powers, relative to a full-scale tone's: 2 |X_k|^2 / L^2,
    // and |X|^2 / L^2 at DC and at L / 2.
    const double whole = static_cast<double>(samples);
    std::vector<double> power(bins.size());
    for (std::size_t k = 0; k < bins.size(); ++k) {
        double re = bins[k].r;
        double im = bins[k].i;
        if (k == cycles) {
            im -= whole / 2;
        }
        const double once = (re * re + im * im) / (whole * whole);
        // DC and L / 2 have no mirror bin to double for. An exact tone gets 2 (L / 2)^2 / L^2 =
        // 0.5.
        power[k] = k == 0 || k == samples / 2 ? once : 2 * once;
    }
    const double tone = power[cycles];
    ToneFigures figures;
    double spur = 0;
    double noise = 0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        if (k != cycles) {
            noise += power[k];
            if (power[k] > spur) {
                spur = power[k];
                figures.spur_bin = k;
            }
        }
    }
    // A set, so that harmonics sharing a bin count once: with K = 3 and L = 16, the 7th and 9th
    // both fold to bin 5.
    std::set<std::uint64_t> harmonic_bins;
    for (std::uint64_t h = 2; h <= 10; ++h) {
        const std::uint64_t bin = folded_bin(h, cycles, samples);
        if (bin != 0 && bin != cycles) {
            harmonic_bins.insert(bin);
        }
    }
    double harmonics = 0;
    for (const std::uint64_t bin : harmonic_bins) {
        harmonics += power[bin];
    }
    // Finds the lowest harmonic that lands on the spur. Going to L / 2 is enough, as h and L - h
    // fold to the same bin.
    for (std::uint64_t h = 2; h <= samples / 2; ++h) {
        if (folded_bin(h, cycles, samples) == figures.spur_bin) {
            figures.spur_harmonic = static_cast<unsigned>(h);
            break;
        }
    }
    // An error of zero in every bin makes spur and noise 0, and these ratios infinite.
    figures.sfdr_dbc = decibels(tone / spur);
    figures.thd_db = decibels(harmonics / tone);
    figures.sinad_db = decibels(tone / noise);
    figures.spectrum_dbc.resize(power.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
        figures.spectrum_dbc[k] = static_cast<float>(decibels(power[k] / tone));
    }
    return figures;
}

} // namespace sine_table_check
