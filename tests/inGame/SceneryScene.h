#pragma once

#include <gtest/gtest.h>

#include <string>

#include "RevivalScene.h"
#include "platform/core/Registration.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame::testing_support {

using main::testing_support::kFrame;

// Counts the entries into the volume it sits on, so a test knows the line's entry frame.
class EntryProbe : public platform::Component {
public:
    int entries = 0; // of the line
    int bodies = 0;  // of anything

    void onTriggerEnter(const platform::Contact& other) override {
        ++bodies;
        if (other.gameObject != nullptr && other.gameObject->getComponent<main::MainLine>() != nullptr) {
            ++entries;
        }
    }
};

inline const platform::RegisterComponent<EntryProbe> entryProbeRegistration{"SceneryEntryProbe"};

// The revival level (the line running along +x at 15 units a second, a camera on a
// follower rig, linear fog) with trigger volumes placed on the path.
class SceneryScene : public Collections::testing_support::RevivalScene {
protected:
    // A trigger volume on the path at X that notes the line's entries.
    platform::GameObject& volume(float x, const std::string& name = "Volume") {
        platform::GameObject& object = world.createObject(name);
        object.transform().setPosition({x, 0.5f, 0});
        addTrigger(object);
        object.addComponent<EntryProbe>();
        return object;
    }

    // A volume where the line stands now, for a line that stopped or was put back there.
    platform::GameObject& volumeAtLine(const std::string& name = "Volume") {
        platform::GameObject& object = volume(0, name);
        object.transform().setPosition(lineObject->transform().position());
        return object;
    }

    // Runs until the line enters VOLUME (once more than it had); returns after that frame,
    // in whose tween update the entry's tweens first ran, one frame's time into them.
    void enter(const platform::GameObject& volume) {
        const EntryProbe& probe = *volume.getComponent<EntryProbe>();
        const int before = probe.entries;
        for (int i = 0; i < 10000 && probe.entries == before; ++i) {
            frame();
        }
        ASSERT_GT(probe.entries, before) << "the line never entered " << volume.name();
    }

    // Runs on until the entry's tweens have run SECONDS (a whole number of frames).
    void untilTweenTime(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5) - 1); }

    // Runs the line on to X, crashes it there and continues: the line stands revived at the
    // last checkpoint it reached, waiting for a tap.
    void reviveAfter(float x) {
        runTo(x);
        crash();
        seconds(0.5);
        pressContinue();
    }
};

inline void expectNear(platform::Vec3 actual, platform::Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectNear(platform::Color actual, platform::Color expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Halfway between A and B, where every in-out curve is at half time.
inline float mid(float a, float b) {
    return (a + b) / 2;
}
inline platform::Color mid(platform::Color a, platform::Color b) {
    return {mid(a.r, b.r), mid(a.g, b.g), mid(a.b, b.b), mid(a.a, b.a)};
}

} // namespace Tessaro::inGame::testing_support
