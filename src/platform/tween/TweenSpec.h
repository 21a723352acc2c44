#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/tween/Ease.h"
#include "platform/tween/InlineFunction.h"
#include "platform/tween/TweenChannels.h"
#include "platform/tween/TweenHandle.h"

namespace platform {

class TweenSystem;

// Reads the driven value into up to four channels; false when its target is gone.
using TweenChannelGetter = InlineFunction<bool(float*)>;
// Writes the channels to the driven value; false when its target is gone.
using TweenChannelSetter = InlineFunction<bool(const float*)>;
using TweenCallback = InlineFunction<void()>;
// Blends start and target channels at eased progress t, for values that do not blend
// channel by channel (rotations). Null: channel by channel.
using TweenMix = void (*)(const float* from, const float* to, float t, float* out);

// A tween that has not started yet: what it drives, where to, over how long and how.
// Hand it to TweenSystem::play, or append it to a sequence. Move-only; made by tweenTo.
class TweenSpec {
public:
    // Level data's easing numbers; 0 and numbers outside 0..35 play as out-quad, the
    // latter with a line in the log.
    TweenSpec& withEase(int id) &;
    TweenSpec&& withEase(int id) && { return std::move(withEase(id)); }
    TweenSpec& withEase(Ease id) & { return withEase(static_cast<int>(id)); }
    TweenSpec&& withEase(Ease id) && { return std::move(withEase(id)); }

    // Waits `seconds` before it begins (and reads its start value only then).
    TweenSpec& withDelay(float seconds) &;
    TweenSpec&& withDelay(float seconds) && { return std::move(withDelay(seconds)); }

    // Runs once when the tween reaches its target; never after a kill or a lost target.
    TweenSpec& onComplete(TweenCallback callback) &;
    TweenSpec&& onComplete(TweenCallback callback) && { return std::move(onComplete(std::move(callback))); }

    // Groups the tween under `key` for TweenSystem::killTarget.
    TweenSpec& withTarget(TweenTargetKey key) &;
    TweenSpec&& withTarget(TweenTargetKey key) && { return std::move(withTarget(key)); }

    // A step that only waits (sequences), and one that only calls.
    static TweenSpec pause(float seconds);
    static TweenSpec callback(TweenCallback callback);

    // Made by tweenTo with the driven value already split into channels.
    TweenSpec(TweenChannelGetter get, TweenChannelSetter set, const float* to, int channels, float duration,
              TweenMix mix = nullptr);

private:
    friend class TweenSystem;
    TweenSpec() = default;

    TweenChannelSetter set_;
    TweenMix mix_ = nullptr;
    std::array<float, 4> to_{};
    float duration_ = 0.0f;
    float delay_ = 0.0f;
    std::uint8_t channels_ = 0;
    std::uint8_t ease_ = static_cast<std::uint8_t>(kDefaultEase);
    TweenTargetKey target_ = 0;
    TweenChannelGetter get_;
    TweenCallback complete_;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

} // namespace detail

// A tween of the value behind `get` and `set` to `to` over `duration` seconds (0 or less:
// the target is reached on the next update), out-quad unless told otherwise. The value is
// read when the tween begins, not here.
// `get` returns the value, or std::optional of it with nullopt when the target is gone;
// `set` takes the value and returns nothing, or bool with false when the target is gone.
// A tween whose target is gone stops quietly.
template <class T, class Get, class Set>
TweenSpec tweenTo(Get get, Set set, const T& to, float duration) {
    using Channels = TweenChannels<T>;
    TweenChannelGetter channelGet = [get = std::move(get)](float* out) mutable {
        if constexpr (detail::IsOptional<std::invoke_result_t<Get&>>::value) {
            auto value = get();
            if (!value) {
                return false;
            }
            Channels::split(*value, out);
        } else {
            Channels::split(get(), out);
        }
        return true;
    };
    TweenChannelSetter channelSet = [set = std::move(set)](const float* in) mutable {
        if constexpr (std::is_same_v<std::invoke_result_t<Set&, T>, bool>) {
            return set(Channels::join(in));
        } else {
            set(Channels::join(in));
            return true;
        }
    };
    TweenMix mix = nullptr;
    if constexpr (requires(const float* a, float* out) { Channels::mix(a, a, 0.0f, out); }) {
        mix = &Channels::mix;
    }
    float target[4] = {};
    Channels::split(to, target);
    return TweenSpec(std::move(channelGet), std::move(channelSet), target, Channels::count, duration, mix);
}

} // namespace platform
