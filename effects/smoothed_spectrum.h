// The music spectrum as the tube effects (twist, cubetube) see it: the raw
// magnitudes of the track, a 4-tap filtered copy and a slowly following
// smoothed copy, plus the bin lookup their formulas share.
//
// Rules:
// - fetch() reads kSpectrumValues raw values from platform::demoSpectrum;
//   without music they are zeros (the buffer is cleared first).
// - Filtered F_i = (S_i + S_(i+3)) / 6 + (S_(i+1) + S_(i+2)) / 3 for
//   i < kFilteredValues; smoothed G_i += (F_i - G_i) * 0.025 for the same i,
//   once per update. Entries from kFilteredValues on stay 0 in both.
// - A value that is not finite (a broken track) is taken as 0, so one bad
//   read cannot poison the smoothed state for the rest of the run; a
//   magnitude beyond kMaxSpectrumMagnitude counts as that much (sums stay
//   finite).
// - Each kind keeps one SmoothedSpectrum for the whole run (process-wide),
//   zero at start.
#pragma once

inline constexpr int kSpectrumValues = 2048;
inline constexpr int kFilteredValues = 2040;
// A full-scale sine reads about 1; anything far beyond is a broken track.
inline constexpr float kMaxSpectrumMagnitude = 1000.0f;
// The share of the gap the smoothed spectrum closes per update.
inline constexpr float kSpectrumSmoothing = 0.025f;

// trunc(position) limited to 0 ... kSpectrumValues - 1; NaN reads bin 0.
int spectrumBin(float position);

class SmoothedSpectrum {
public:
    // Fetches the track's spectrum and updates (see the rules).
    void fetch();
    // Updates from the given kSpectrumValues raw values.
    void update(const float* raw);
    // Back to silence (tests).
    void reset();

    float raw(int bin) const { return raw_[bin]; }
    float filtered(int bin) const { return filtered_[bin]; }
    float smoothed(int bin) const { return smoothed_[bin]; }
    const float* raw() const { return raw_; }
    const float* smoothed() const { return smoothed_; }
    // F_0 + ... + F_(count - 1), count limited to the filtered values.
    float filteredSum(int count) const;

private:
    float raw_[kSpectrumValues] = {};
    float filtered_[kSpectrumValues] = {};
    float smoothed_[kSpectrumValues] = {};
};
