#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/core/Component.h"

namespace platform {

struct AnimatorState {
    std::string name;
    float speed = 1.0f;
    AnimationClip clip;

    static void describe(Describer<AnimatorState>& d);
};

// Plays one of its named states at a time on layer 0. States and their clips are level
// data written inline in the component's fields; share them between objects with a template.
// The AnimationSystem advances the time of every active, enabled animator by frame time x
// `speed` x the state's speed, in the animation phase, and writes what the clip animates.
// It starts in `defaultState` (the first state when empty).
class Animator : public Component {
public:
    std::vector<AnimatorState> states;
    std::string defaultState;
    float speed = 1.0f;

    // Switches to STATE from its start; playing the current state again changes nothing.
    // An unknown state is logged and the current one plays on.
    void play(std::string_view state);
    // Switches to STATE at NORMALIZED_TIME (0 start, 1 end), also when it is the current one.
    // Only layer 0 exists: -1 (any) and 0 are accepted, others are logged and ignored.
    void play(std::string_view state, int layer, float normalizedTime);

    bool hasState(std::string_view state) const { return find(state) != nullptr; }
    // Empty while there are no states.
    const std::string& currentStateName() const;
    // Seconds into the current state over its length: 0 to 1 on the first pass, on beyond 1
    // as it goes on (looping or holding its end). 0 for a state without keys.
    float normalizedTime() const;

    // Advances by DT seconds of frame time and writes the pose; called by the AnimationSystem.
    void advance(double dt);

    void onCreate() override;

    static void describe(Describer<Animator>& d);

private:
    const AnimatorState* find(std::string_view state) const;
    // By index, so code that edits `states` cannot leave a dangling current state.
    const AnimatorState* current() const { return current_ < states.size() ? &states[current_] : nullptr; }
    void enter(const AnimatorState& state, float seconds);
    void writePose(const AnimatorState& state);

    std::size_t current_ = static_cast<std::size_t>(-1);
    float time_ = 0;
};

} // namespace platform
