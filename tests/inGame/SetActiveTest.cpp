/*
 * Checks how a SetActive trigger switches a list of objects on or off when the line enters it, and
 * how a revival undoes that. One test lets the line run through real triggers around a checkpoint
 * and revives it twice; the other delivers entries directly while the line is still waiting for
 * its first tap. Both create target objects in a known state, hand them to a trigger with a mode,
 * and read activeSelf afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Collections/CrownTrigger.h"
#include "TriggerScene.h"
#include "inGame/SetActive.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;
using Mode = SetActive::SetObject::t;

class SetActiveTest : public TriggerScene {
protected:
    // Creates a target in a known starting state, as the outcome of auto_ depends on the state it
    // finds.
    platform::GameObject& shown(const char* name, bool on) {
        platform::GameObject& object = world.createObject(name);
        object.setActive(on);
        return object;
    }

    // Places a switcher on the path at x. The callback captures the by-value list by reference and
    // moves it into the component, so it relies on being run once, before this function returns.
    SetActive& switcher(float x, std::vector<SetActive::SetObject> objects) {
        return trigger<SetActive>(x, [&](SetActive& s) { s.setObjects = std::move(objects); });
    }
};

TEST_F(SetActiveTest, TheLineSwitchesEachObjectByItsModeAndARevivalUndoesItEachTime) {
    struct Case {
        const char* name;
        Mode mode;
        bool onBefore;
        bool onAfterEntry;
    };
    // auto_ flips whatever it finds, so it needs a row for each starting state. The fixed modes
    // start from the opposite state, since otherwise the entry would change nothing visible.
    const std::vector<Case> cases{
        {"auto, on", Mode::auto_, true, false},
        {"auto, off", Mode::auto_, false, true},
        {"active", Mode::active, false, true},
        {"unactive", Mode::unactive, true, false},
    };
    std::vector<SetActive::SetObject> objects;
    for (const Case& c : cases) {
        // Entry i belongs to cases[i]; expectAll relies on the two lists keeping the same order.
        objects.push_back({&shown(c.name, c.onBefore), c.mode});
    }
    // Its trigger at 5 lies before the checkpoint at 10, so the revival must leave its switch
    // alone, while the trigger at 20 lies after it and is undone.
    platform::GameObject& passedEarly = shown("before the checkpoint", true);
    switcher(5, {{&passedEarly, Mode::auto_}});
    checkpoint(10);
    SetActive& after = switcher(20, objects);
    const auto expectAll = [&](bool entered, const char* when) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(objects[i].Object->activeSelf(), entered ? cases[i].onAfterEntry : cases[i].onBefore)
                << cases[i].name << ", " << when;
        }
    };

    startRun();
    runTo(19);
    expectAll(false, "before the line gets there");
    runTo(21);
    EXPECT_TRUE(after.Entered);
    expectAll(true, "after the entry");
    EXPECT_FALSE(passedEarly.activeSelf());

    runTo(30);
    reviveAndRun();
    EXPECT_TRUE(after.Entered) << "a revival leaves the flag set";
    expectAll(false, "after the revival at the checkpoint");
    EXPECT_FALSE(passedEarly.activeSelf()) << "switched before the checkpoint: stays so";

    // Entered is still set from the first pass, yet the objects must switch again: the flag does
    // not block a repeated entry.
    runTo(21);
    expectAll(true, "after the second entry");
    runTo(30);
    reviveAndRun();
    expectAll(false, "after the second revival");
}

TEST_F(SetActiveTest, WhileTheLineIsOverOnlyOneOnACheckpointOrACrownsTriggerActs) {
    platform::GameObject& plainTarget = shown("plain", true);
    SetActive& plain = switcher(20, {{&plainTarget, Mode::auto_}});

    platform::GameObject& atCheckpointTarget = shown("checkpoint's", true);
    // Sits on the checkpoint's own object, which is what sets it apart from the plain switcher
    // while the line is Over.
    auto& atCheckpoint = checkpoint(30).gameObject().addComponent<SetActive>();
    atCheckpoint.setObjects = {{&atCheckpointTarget, Mode::auto_}};

    platform::GameObject& atCrownTarget = shown("crown's", false);
    CrownParts crowned = crown(40);
    crowned.trigger->transform().setPosition({40, 0.5f, 0}); // not on the waiting line
    auto& atCrown = crowned.trigger->addComponent<SetActive>();
    atCrown.setObjects = {{&atCrownTarget, Mode::active}};
    frame();

    ASSERT_TRUE(line->Over) << "waiting for the first tap";
    // Another body goes first, while each target is still in its starting state, so a wrong
    // reaction would show.
    for (SetActive* s : {&plain, &atCheckpoint, &atCrown}) {
        otherBodyEnters(*s);
    }
    EXPECT_TRUE(plainTarget.activeSelf());
    EXPECT_TRUE(atCheckpointTarget.activeSelf());
    EXPECT_FALSE(atCrownTarget.activeSelf()) << "only the line counts";

    for (SetActive* s : {&plain, &atCheckpoint, &atCrown}) {
        lineEnters(*s);
    }
    EXPECT_TRUE(plainTarget.activeSelf());
    EXPECT_FALSE(plain.Entered);
    EXPECT_FALSE(atCheckpointTarget.activeSelf());
    EXPECT_TRUE(atCrownTarget.activeSelf());

    // The same plain trigger that ignored the waiting line must act once the run has begun, so it
    // was the line's state that held it back.
    startRun();
    lineEnters(plain);
    EXPECT_FALSE(plainTarget.activeSelf()) << "the running line";
}

} // namespace
} // namespace Tessaro::inGame
