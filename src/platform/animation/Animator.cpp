/*
 * Plays one state's clip at a time. onCreate and both play methods choose a state through enter,
 * which only records its index and start time; the pose reaches the scene on the next advance.
 * advance moves the time by the scaled frame delta, and writePose samples the clip's curves at
 * that time and applies them to their targets.
 */
#include "platform/animation/Animator.h"

#include <array>
#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

namespace {
const RegisterComponent<Animator> registration{"Animator"};
// currentStateName returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoState;
} // namespace

void AnimatorState::describe(Describer<AnimatorState>& d) {
    d.field("name", &AnimatorState::name).field("speed", &AnimatorState::speed).field("clip", &AnimatorState::clip);
}

const AnimatorState* Animator::find(std::string_view state) const {
    for (const auto& candidate : states) {
        if (candidate.name == state) {
            return &candidate;
        }
    }
    return nullptr;
}

void Animator::onCreate() {
    // Requested for its effect: the animation system is what calls advance.
    world().system<AnimationSystem>();
    if (const AnimatorState* first = defaultState.empty() ? (states.empty() ? nullptr : &states.front()) : find(defaultState)) {
        enter(*first, 0);
    } else if (!defaultState.empty()) {
        Log::write("animator on '" + gameObject().name() + "': no default state '" + defaultState + "'");
    }
}

void Animator::play(std::string_view state) {
    const AnimatorState* target = find(state);
    if (!target) {
        Log::write("animator on '" + gameObject().name() + "': no state '" + std::string(state) + "'");
        return;
    }
    // Naming the state already playing does not restart it; the overload with a time does.
    if (target != current()) {
        enter(*target, 0);
    }
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (layer != -1 && layer != 0) {
        Log::write("animator on '" + gameObject().name() + "': no layer " + std::to_string(layer));
        return;
    }
    const AnimatorState* target = find(state);
    if (!target) {
        Log::write("animator on '" + gameObject().name() + "': no state '" + std::string(state) + "'");
        return;
    }
    enter(*target, normalizedTime * target->clip.length());
}

void Animator::enter(const AnimatorState& state, float seconds) {
    // state must be an element of states, since its index comes from pointer subtraction.
    current_ = static_cast<std::size_t>(&state - states.data());
    time_ = seconds;
}

const std::string& Animator::currentStateName() const { return current() ? current()->name : kNoState; }

float Animator::normalizedTime() const {
    const float length = current() ? current()->clip.length() : 0.0f;
    // Not wrapped: 5 s into a looping 2 s clip gives 2.5.
    return length > 0 ? time_ / length : 0.0f;
}

void Animator::advance(double dt) {
    const AnimatorState* state = current();
    if (!state) {
        return;
    }
    time_ += static_cast<float>(dt) * speed * state->speed;
    writePose(*state);
}

void Animator::writePose(const AnimatorState& state) {
    const AnimationClip& clip = state.clip;
    const float length = clip.length();
    float at = time_;
    if (clip.loop && length > 0) {
        at = std::fmod(time_, length);
        // fmod keeps the sign of time_, so backward play needs this shift: -0.5 s in a 2 s clip
        // becomes 1.5 s.
        at = at < 0 ? at + length : at;
    }
    // Four floats hold the largest channelCount.
    std::array<float, 4> value{};
    for (const AnimationCurve& curve : clip.curves) {
        // The path is looked up on each call, and a curve whose target is missing is skipped.
        GameObject* target = curve.path.empty() ? &gameObject() : transform().find(curve.path);
        if (target && curve.sample(at, value.data())) {
            curve.apply(*target, value.data());
        }
    }
}

void Animator::describe(Describer<Animator>& d) {
    d.field("states", &Animator::states).field("defaultState", &Animator::defaultState).field("speed", &Animator::speed);
}

} // namespace platform
