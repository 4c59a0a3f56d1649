/*
 * Keeps three arrays that each update advances together: the raw values made finite and bounded, a
 * 4-tap filter over them, and an exponential follower of the filter.
 */
#include "effects/smoothed_spectrum.h"

#include <algorithm>
#include <cmath>

#include "platform/music.h"

int spectrumBin(float position) {
    if (!(position > 0.0f)) return 0;  // also NaN
    // For example, 5000.0 or +inf give bin 2047, and 3.7 gives bin 3.
    if (position >= static_cast<float>(kSpectrumValues - 1)) return kSpectrumValues - 1;
    return static_cast<int>(position);
}

void SmoothedSpectrum::fetch() {
    float raw[kSpectrumValues] = {};
    platform::demoSpectrum(raw, kSpectrumValues, 0);  // without music: untouched, zeros
    update(raw);
}

void SmoothedSpectrum::update(const float* raw) {
    for (int i = 0; i < kSpectrumValues; ++i)
        raw_[i] = std::isfinite(raw[i]) ? std::clamp(raw[i], -kMaxSpectrumMagnitude, kMaxSpectrumMagnitude) : 0.0f;
    const float sixth = 1.0f / 6.0f;
    const float third = 1.0f / 3.0f;
    for (int i = 0; i < kFilteredValues; ++i) {
        // The weights 1/6, 1/3, 1/3, 1/6 sum to 1. The last i, 2039, reads up to raw_[2042], which
        // is still inside the array.
        filtered_[i] = (raw_[i] + raw_[i + 3]) * sixth + (raw_[i + 1] + raw_[i + 2]) * third;
        smoothed_[i] += (filtered_[i] - smoothed_[i]) * kSpectrumSmoothing;
    }
}

void SmoothedSpectrum::reset() {
    *this = SmoothedSpectrum{};
}

float SmoothedSpectrum::filteredSum(int count) const {
    float sum = 0.0f;
    // A negative count sums nothing and returns 0.
    for (int i = 0; i < std::clamp(count, 0, kFilteredValues); ++i) sum += filtered_[i];
    return sum;
}
