/*
 * Fills in the description of a tween before it is played. The setters change one field and return
 * the spec for chaining, while the two factories make steps that drive no value.
 */
#include "platform/tween/TweenSpec.h"

#include <string>

#include "platform/core/Log.h"

namespace platform {

TweenSpec::TweenSpec(TweenChannelGetter get, TweenChannelSetter set, const float* to, int channels, float duration,
                     TweenMix mix)
    : set_(std::move(set)), mix_(mix), duration_(duration), channels_(static_cast<std::uint8_t>(channels)),
      get_(std::move(get)) {
    for (int i = 0; i < channels; ++i) {
        to_[static_cast<std::size_t>(i)] = to[i];
    }
}

TweenSpec& TweenSpec::withEase(int id) & {
    // Checked before the narrowing to eight bits below, where 300 would otherwise turn into 44.
    if (!isKnownEase(id)) {
        Log::write("Tween: unknown easing " + std::to_string(id) + ", playing out-quad");
        id = static_cast<int>(kDefaultEase);
    }
    ease_ = static_cast<std::uint8_t>(id);
    return *this;
}

TweenSpec& TweenSpec::withDelay(float seconds) & {
    delay_ = seconds;
    return *this;
}

TweenSpec& TweenSpec::onComplete(TweenCallback callback) & {
    complete_ = std::move(callback);
    return *this;
}

TweenSpec& TweenSpec::withTarget(TweenTargetKey key) & {
    target_ = key;
    return *this;
}

TweenSpec TweenSpec::pause(float seconds) {
    TweenSpec step;
    step.duration_ = seconds;
    return step;
}

// With no channels and zero duration, this step completes as soon as it is reached.
TweenSpec TweenSpec::callback(TweenCallback callback) {
    TweenSpec step;
    step.complete_ = std::move(callback);
    return step;
}

} // namespace platform
