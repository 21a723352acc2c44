#pragma once

#include "Collections/RevivalTarget.h"
#include "platform/core/GameObject.h"

namespace Tessaro::Collections {

// A checkpoint on the track: a trigger volume with a spinning marker. The line's first pass
// takes the snapshot and fills the next checkpoint slot of the line; a continued run is
// revived here (RevivalTarget). The marker's child 1 vanishes when the line passes; child 2
// carries the particle effect played then.
class CheckPointTrigger : public RevivalTarget {
public:
    platform::Ref<platform::GameObject> MainGetting;

    void onUpdate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    // The marker's short animation; HIGHQUALITY shrinks its part and plays the particles,
    // otherwise the part vanishes at once.
    platform::Routine onGettingAnim(bool highQuality);

    static void describe(platform::Describer<CheckPointTrigger>& d);

private:
    // Stores this checkpoint in the line's first empty slot of CheckPoint1 to CheckPoint4,
    // else in CheckPoint5; returns the slot's number.
    int takeSlot(main::MainLine& line);
};

} // namespace Tessaro::Collections
