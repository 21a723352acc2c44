#pragma once

#include <optional>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {

// What a set of tap offsets says of the music delay: the median offset, with taps beyond
// three median absolute deviations of it dropped, turned into the delay that would put such
// taps on the line's beats (taps late by 40 ms give -0.04), rounded to the settings' 0.01
// steps and held within their bounds. Nothing for no offsets.
struct CalibrationResult {
    float musicDelay = 0;
    // The median absolute deviation of the taps kept, in seconds.
    double spread = 0;
    int kept = 0;
};
std::optional<CalibrationResult> calibrateFromOffsets(std::vector<double> offsets);

// The settings panel's tap-along calibration: a steady click plays, the player taps along
// (the Tap button or Space), and after TapsNeeded taps the delay that fits them is stored
// under MusicDelay; the panel shows it and how much the taps spread. Taps are timed on the
// frame clock, which the play loop keeps on the heard music.
class TapCalibration : public platform::Component {
public:
    // Plays the click; optional (a silent calibration still times the taps).
    platform::Ref<platform::AudioSource> ClickSource;
    platform::Asset<platform::AudioClip> Click;
    float BeatSeconds = 0.5f;
    // At least 8: fewer say nothing about a player's timing.
    int TapsNeeded = 8;
    platform::Ref<platform::Text> ValueText;
    platform::Ref<platform::Text> SpreadText;

    static constexpr int kMinimumTaps = 8;

    // Bound to the start button: the click starts on its first beat one beat from now.
    void StartCalibration();
    // Bound to the tap button; Space taps too while the calibration runs.
    void Tap();
    bool running() const { return running_; }

    void onUpdate() override;

    static void describe(platform::Describer<TapCalibration>& d);

private:
    double elapsed() const;
    void finish();
    void showDelay();

    bool running_ = false;
    double startTime_ = 0;
    int clicksPlayed_ = 0;
    std::vector<double> offsets_;
};

} // namespace Tessaro::interfaces
