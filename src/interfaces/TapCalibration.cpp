/*
 * Measures how far a player's taps fall from a steady click and stores the music delay that
 * cancels the difference. StartCalibration resets the clock, the click count and the offsets;
 * onUpdate plays the clicks and turns Space into Tap; Tap records one offset each time and calls
 * finish once there are enough. finish passes the offsets to calibrateFromOffsets, which needs no
 * component state, then stores and shows the result.
 */
#include "interfaces/TapCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "interfaces/Settings.h"
#include "main/PlayerRecords.h"
#include "platform/core/Input.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace Tessaro::interfaces {
namespace {

const platform::RegisterComponent<TapCalibration> registration{"TapCalibration"};

constexpr double kOutlierDeviations = 3.0;
// The settings' bounds: steps stop once past 1.49, so 1.50 is as far as the delay goes.
constexpr float kDelayBound = Settings::kMusicDelayStepLimit + Settings::kMusicDelayStep;

// Takes a copy because sorting would disturb the caller's order. The list must not be empty: with
// no values the even branch would index before the start.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string twoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

// Offsets 0.03, 0.04, 0.04, 0.05 and 0.30 have median 0.04 and a median deviation of 0.01, so the
// limit is 0.03 and 0.30 is dropped. The four kept give a delay of -0.04 and a spread of 0.005.
std::optional<CalibrationResult> calibrateFromOffsets(std::vector<double> offsets) {
    if (offsets.empty()) {
        return std::nullopt;
    }
    const double centre = median(offsets);
    std::vector<double> deviations;
    for (double offset : offsets) {
        deviations.push_back(std::fabs(offset - centre));
    }
    const double mad = median(deviations);
    std::vector<double> kept;
    for (double offset : offsets) {
        // Inclusive, so identical taps survive when mad is 0. At least half the offsets lie within
        // one mad of the centre, so kept is never empty and the medians below are valid.
        if (std::fabs(offset - centre) <= kOutlierDeviations * mad) {
            kept.push_back(offset);
        }
    }
    const double keptCentre = median(kept);
    std::vector<double> keptDeviations;
    for (double offset : kept) {
        keptDeviations.push_back(std::fabs(offset - keptCentre));
    }
    // Late taps mean the music is heard late: the music must start earlier than the line.
    const double delay = std::round(-keptCentre * 100.0) / 100.0;
    CalibrationResult result;
    result.musicDelay = std::clamp(static_cast<float>(delay), -kDelayBound, kDelayBound);
    result.spread = median(keptDeviations);
    result.kept = static_cast<int>(kept.size());
    return result;
}

void TapCalibration::describe(platform::Describer<TapCalibration>& d) {
    d.field("ClickSource", &TapCalibration::ClickSource)
        .field("Click", &TapCalibration::Click)
        .field("BeatSeconds", &TapCalibration::BeatSeconds)
        .field("TapsNeeded", &TapCalibration::TapsNeeded)
        .field("ValueText", &TapCalibration::ValueText)
        .field("SpreadText", &TapCalibration::SpreadText)
        .method("StartCalibration", &TapCalibration::StartCalibration)
        .method("Tap", &TapCalibration::Tap);
}

double TapCalibration::elapsed() const { return world().time().time - startTime_; }

// Calling this during a run starts over: earlier taps are discarded and the beat grid moves to the
// present moment.
void TapCalibration::StartCalibration() {
    running_ = true;
    startTime_ = world().time().time;
    clicksPlayed_ = 0;
    offsets_.clear();
    if (platform::Text* text = SpreadText.get()) {
        text->text = "0/" + std::to_string(std::max(TapsNeeded, kMinimumTaps));
    }
}

void TapCalibration::Tap() {
    // The fallback keeps the division below away from zero. onUpdate uses the same one, and the
    // two must agree or taps would be measured against beats that are not being played.
    const double beat = BeatSeconds > 0 ? BeatSeconds : 0.5;
    const double t = elapsed();
    // Before half a beat ahead of the first click there is nothing to tap along to.
    if (!running_ || t < beat / 2) {
        return;
    }
    // Signed distance to the nearest beat, late being positive. With a beat of 0.5, a tap at 1.54
    // belongs to beat 3 and gives 0.04, and one at 1.46 gives -0.04. At exactly half a beat
    // std::round goes up to 1, so no tap is matched to the silent beat 0.
    offsets_.push_back(t - std::round(t / beat) * beat);
    const int needed = std::max(TapsNeeded, kMinimumTaps);
    if (platform::Text* text = SpreadText.get()) {
        text->text = std::to_string(offsets_.size()) + "/" + std::to_string(needed);
    }
    if (static_cast<int>(offsets_.size()) >= needed) {
        finish();
    }
}

void TapCalibration::onUpdate() {
    if (!running_) {
        // Repeated while idle so that the value also follows changes made elsewhere in the
        // settings.
        showDelay();
        return;
    }
    const double beat = BeatSeconds > 0 ? BeatSeconds : 0.5;
    // Due times count from the start and not from the previous click, so frame lateness does not
    // add up: with a beat of 0.5 the fourth click is due at 2.0 however late the third was.
    if (elapsed() >= (clicksPlayed_ + 1) * beat) {
        ++clicksPlayed_;
        if (platform::AudioSource* source = ClickSource.get()) {
            source->PlayOneShot(Click);
        }
    }
    if (world().input().keyPressed(platform::Key::Space)) {
        Tap();
    }
}

void TapCalibration::finish() {
    // Cleared first, so further taps are ignored and offsets_ keeps the set the result was
    // computed from.
    running_ = false;
    const auto result = calibrateFromOffsets(offsets_);
    if (!result) {
        return;
    }
    platform::Preferences::store().setFloat(main::PreferenceKeys::MusicDelay, result->musicDelay);
    showDelay();
    if (platform::Text* text = SpreadText.get()) {
        // Seconds become whole milliseconds, followed by taps kept out of taps made: a spread of
        // 0.012 with one of eight dropped reads "±12 ms (7/8)".
        text->text = "±" + std::to_string(std::lround(result->spread * 1000)) + " ms (" +
                     std::to_string(result->kept) + "/" + std::to_string(offsets_.size()) + ")";
    }
}

void TapCalibration::showDelay() {
    if (platform::Text* text = ValueText.get()) {
        text->text = twoDecimals(platform::Preferences::store().getFloat(main::PreferenceKeys::MusicDelay));
    }
}

} // namespace Tessaro::interfaces
