/*
 * Drives a tween system by hand through its update calls and checks what setters write, when
 * completion callbacks fire and which handles stay active. Most tests build a linear tween over
 * the fixture's single float, advance it by chosen times and compare the result. Getters read live
 * variables, so what a test writes before a tween begins decides where that tween starts. Later
 * tests cover sequences, the several ways of killing, calls back into the system from inside its
 * own callbacks, and the release of captured state.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/tween/TweenSystem.h"

namespace platform {
namespace {

// Frame times below are binary fractions, so every expected value is exact.
class TweenSystemTest : public testing::Test {
protected:
    // Getter and setter share the fixture's float, so tweens made here start from whatever earlier
    // ones left in it. With linear easing the expected value is start + (to - start) * elapsed /
    // duration.
    TweenSpec toValue(float to, float duration) {
        return tweenTo([this] { return value; }, [this](float v) { value = v; }, to, duration).withEase(Ease::Linear);
    }

    TweenSystem tweens;
    float value = 0.0f;
};

TEST_F(TweenSystemTest, FloatTweenRunsFromItsStartAndLandsExactlyOnTarget) {
    value = 2.0f;
    int completions = 0;
    TweenHandle handle = tweens.play(toValue(10.0f, 1.0f).onComplete([&] { ++completions; }));
    tweens.update(0.25f);
    // A quarter of the way from 2 to 10: 2 + 8 * 0.25 = 4.
    EXPECT_FLOAT_EQ(value, 4.0f);
    tweens.update(0.5f);
    EXPECT_FLOAT_EQ(value, 8.0f);
    EXPECT_TRUE(tweens.isActive(handle));
    tweens.update(0.5f);
    // Elapsed time is now 1.25 s of a 1 s tween. The comparison is exact because the end must be
    // the target itself, neither an overshoot nor a rounded interpolation.
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweens.isActive(handle));
    EXPECT_EQ(tweens.activeCount(), 0u);

    // No easing given: out-quad, 0.75 of the way at half time.
    float other = 0.0f;
    tweens.play(tweenTo([&] { return other; }, [&](float v) { other = v; }, 4.0f, 1.0f));
    tweens.update(0.5f);
    // Out-quad gives 1 - (1 - 0.5)² = 0.75, and 0.75 of 4 is 3.
    EXPECT_FLOAT_EQ(other, 3.0f);
}

TEST_F(TweenSystemTest, DelayedTweenReadsItsStartWhenItBegins) {
    tweens.play(toValue(10.0f, 1.0f).withDelay(0.5f));
    value = 5.0f;
    tweens.update(0.25f);
    EXPECT_EQ(value, 5.0f) << "written while still waiting";
    value = 6.0f;
    tweens.update(0.5f); // begins at 0.5 s from 6, then runs the remaining 0.25 s
    // 6 + (10 - 6) * 0.25 = 7. A start captured at play time would be 0 and give 2.5 instead.
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TweenSystemTest, VectorsAndColoursTweenChannelByChannel) {
    Vec3 position{0.0f, 10.0f, -4.0f};
    Color colour{1.0f, 0.0f, 0.0f, 1.0f};
    tweens.play(tweenTo([&] { return position; }, [&](Vec3 v) { position = v; }, Vec3{4.0f, 0.0f, -4.0f}, 1.0f)
                    .withEase(Ease::Linear));
    tweens.play(tweenTo([&] { return colour; }, [&](Color c) { colour = c; }, Color{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f)
                    .withEase(Ease::Linear));
    tweens.update(0.5f);
    // The third channel starts on its target and must stay there while the others move.
    EXPECT_EQ(position, (Vec3{2.0f, 5.0f, -4.0f}));
    EXPECT_EQ(colour, (Color{0.5f, 0.0f, 0.5f, 0.5f}));
}

TEST_F(TweenSystemTest, ZeroOrNegativeDurationReachesTheTargetOnTheNextUpdate) {
    for (float duration : {0.0f, -1.0f}) {
        value = 0.0f;
        int completions = 0;
        tweens.play(toValue(3.0f, duration).onComplete([&] { ++completions; }));
        // Play itself writes nothing, even for a tween with no duration; the value changes in the
        // following update.
        EXPECT_EQ(value, 0.0f) << "duration " << duration;
        tweens.update(0.015625f);
        EXPECT_EQ(value, 3.0f) << "duration " << duration;
        EXPECT_EQ(completions, 1) << "duration " << duration;
        EXPECT_EQ(tweens.activeCount(), 0u);
    }
}

TEST_F(TweenSystemTest, KillStopsWhereItStandsWithoutCompleting) {
    bool completed = false;
    TweenHandle handle = tweens.play(toValue(10.0f, 1.0f).onComplete([&] { completed = true; }));
    tweens.update(0.5f);
    tweens.kill(handle);
    // Long enough to have finished the tween, so a value still at 5 and no completion show that
    // the kill held.
    tweens.update(1.0f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tweens.isActive(handle));

    // Killing through a stale or default handle must do nothing, so callers need not check a
    // handle first.
    tweens.kill(handle);        // already killed
    tweens.kill(TweenHandle{}); // never made
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenSystemTest, StaleHandleDoesNotReachTheTweenThatReusedItsSlot) {
    // With no duration it finishes in the first update, which frees its slot for the next tween.
    TweenHandle finished = tweens.play(toValue(1.0f, 0.0f));
    tweens.update(0.25f);
    TweenHandle fresh = tweens.play(toValue(5.0f, 1.0f));
    // An assertion rather than an expectation: the checks below prove something only if the slot
    // really was reused. The old handle must then be told apart by more than its slot number.
    ASSERT_EQ(fresh.slot, finished.slot);
    EXPECT_FALSE(tweens.isActive(finished));
    tweens.kill(finished);
    EXPECT_TRUE(tweens.isActive(fresh));
    tweens.update(0.5f);
    // The finished tween left 1 behind, so halfway to 5 is 1 + 4 * 0.5 = 3.
    EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST_F(TweenSystemTest, KillAllStopsTweensAndSequencesAndLeavesTheSystemUsable) {
    float other = 0.0f;
    tweens.play(toValue(10.0f, 1.0f));
    TweenHandle sequence = tweens.sequence();
    tweens.append(sequence, tweenTo([&] { return other; }, [&](float v) { other = v; }, 10.0f, 1.0f));
    tweens.update(0.25f);
    const float valueAtKill = value;
    const float otherAtKill = other;
    tweens.killAll();
    EXPECT_EQ(tweens.activeCount(), 0u);
    tweens.update(0.5f);
    EXPECT_EQ(value, valueAtKill);
    EXPECT_EQ(other, otherAtKill);

    // The float stands at 2.5 after the kill, so reaching 0 shows that a new tween ran.
    tweens.play(toValue(0.0f, 0.0f));
    tweens.update(0.25f);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(TweenSystemTest, KillTargetStopsOnlyWhatDrivesThatTarget) {
    float a = 0.0f;
    float b = 0.0f;
    // The target is a number the caller attaches. Here 1 marks tweens writing a and 2 marks those
    // writing b.
    auto tweenA = [&](float to) { return tweenTo([&] { return a; }, [&](float v) { a = v; }, to, 1.0f).withTarget(1); };
    auto tweenB = [&](float to) { return tweenTo([&] { return b; }, [&](float v) { b = v; }, to, 1.0f).withTarget(2); };
    TweenHandle ofA = tweens.play(tweenA(10.0f));
    TweenHandle ofB = tweens.play(tweenB(10.0f));
    TweenHandle mixed = tweens.sequence(); // plays B now, A later
    tweens.append(mixed, tweenB(20.0f));
    tweens.append(mixed, tweenA(20.0f));

    // No update has run yet, so this also covers tweens that have not begun. The mixed sequence
    // ends as a whole, although its step for target 1 still waits behind one for target 2.
    tweens.killTarget(1);
    EXPECT_FALSE(tweens.isActive(ofA));
    EXPECT_FALSE(tweens.isActive(mixed));
    EXPECT_TRUE(tweens.isActive(ofB));
    tweens.killTarget(0); // names nothing
    EXPECT_TRUE(tweens.isActive(ofB));
}

TEST_F(TweenSystemTest, SequencePlaysStepsBackToBackCarryingLeftOverTime) {
    std::vector<float> seenByCallback;
    TweenHandle sequence = tweens.sequence();
    tweens.append(sequence, toValue(10.0f, 1.0f));
    tweens.appendInterval(sequence, 0.5f);
    tweens.append(sequence, toValue(20.0f, 0.0f));
    tweens.appendCallback(sequence, [&] { seenByCallback.push_back(value); });
    tweens.append(sequence, toValue(0.0f, 1.0f)); // starts from 20, the value when it begins

    // 0-1 s first tween, 1-1.5 s pause, at 1.5 s the instant step and the callback, 1.5-2.5 s
    // the last tween. Steps of 0.375 s cross every boundary but one.
    const float expected[] = {3.75f, 7.5f, 10.0f, 20.0f, 12.5f, 5.0f, 0.0f};
    for (float want : expected) {
        tweens.update(0.375f);
        EXPECT_FLOAT_EQ(value, want);
    }
    // The callback runs once, after the instant step has written 20 and before the last tween
    // writes anything.
    EXPECT_EQ(seenByCallback, std::vector<float>{20.0f});
    EXPECT_FALSE(tweens.isActive(sequence));
}

TEST_F(TweenSystemTest, KilledSequenceStopsAsOne) {
    bool called = false;
    TweenHandle sequence = tweens.sequence();
    tweens.append(sequence, toValue(10.0f, 1.0f));
    tweens.appendCallback(sequence, [&] { called = true; });
    tweens.append(sequence, toValue(50.0f, 1.0f));
    tweens.update(0.5f);
    tweens.kill(sequence);
    // Would have covered the rest of the first tween, the callback and the whole last tween.
    tweens.update(2.0f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_FALSE(called);
}

TEST_F(TweenSystemTest, SequenceTakesStepsOnlyWhilePlaying) {
    TweenHandle sequence = tweens.sequence();
    tweens.update(0.25f);
    EXPECT_FALSE(tweens.isActive(sequence)) << "an empty sequence finishes at its first update";
    EXPECT_FALSE(tweens.appendInterval(sequence, 1.0f));

    TweenHandle plain = tweens.play(toValue(1.0f, 1.0f));
    // This handle is active but belongs to a single tween, so it takes no steps either.
    EXPECT_FALSE(tweens.appendInterval(plain, 1.0f));
}

TEST_F(TweenSystemTest, CallbacksAndSettersMayStartAndKillTweens) {
    float started = 0.0f;
    TweenHandle fromCallback;
    // Finishes in the first update, so its callback calls play while the system is still updating.
    tweens.play(toValue(1.0f, 0.0f).onComplete([&] {
        fromCallback = tweens.play(tweenTo([&] { return started; }, [&](float v) { started = v; }, 8.0f, 1.0f)
                                       .withEase(Ease::Linear));
    }));
    // A setter that kills a tween started after it, in the same update, before that one runs.
    float victim = 0.0f;
    TweenHandle victimHandle;
    // The handle is captured by reference because it is assigned only on the next statement. This
    // tween was played first, so its setter runs before the victim's turn.
    tweens.play(tweenTo([] { return 0.0f; }, [&](float) { tweens.kill(victimHandle); }, 1.0f, 1.0f));
    victimHandle = tweens.play(tweenTo([&] { return victim; }, [&](float v) { victim = v; }, 1.0f, 1.0f));
    // A getter that kills its own tween as it begins.
    bool selfKilledWrote = false;
    TweenHandle selfKilled;
    // The getter needs the handle that play has yet to return, hence the capture by reference. It
    // still returns a start value after the kill, and that value must not lead to a write.
    selfKilled = tweens.play(tweenTo(
        [&] {
            tweens.kill(selfKilled);
            return 0.0f;
        },
        [&](float) { selfKilledWrote = true; }, 1.0f, 1.0f));

    tweens.update(0.25f);
    EXPECT_TRUE(tweens.isActive(fromCallback));
    EXPECT_EQ(started, 0.0f) << "a tween started in a callback first runs on the next update";
    EXPECT_EQ(victim, 0.0f);
    EXPECT_FALSE(selfKilledWrote);
    EXPECT_FALSE(tweens.isActive(selfKilled));
    tweens.update(0.5f);
    // Half of 8. Had the first update counted towards this tween, it would be at 0.75 s and 6.
    EXPECT_FLOAT_EQ(started, 4.0f);

    // killAll from inside a callback ends everything, the calling sequence included.
    bool laterStep = false;
    TweenHandle sequence = tweens.sequence();
    tweens.appendCallback(sequence, [&] { tweens.killAll(); });
    // Callbacks take no time, so this one would follow in the same update if the kill did not end
    // the running sequence.
    tweens.appendCallback(sequence, [&] { laterStep = true; });
    tweens.update(0.25f);
    EXPECT_FALSE(laterStep);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenSystemTest, TweenOfAGoneTargetStopsQuietly) {
    bool completed = false;
    bool written = false;
    // A target can be reported gone in two ways: the getter returns no value, as here, or the
    // setter returns false, as in the next tween.
    tweens.play(tweenTo([]() -> std::optional<float> { return std::nullopt; }, [&](float) { written = true; }, 1.0f,
                        1.0f)
                    .onComplete([&] { completed = true; }));

    bool alive = true;
    tweens.play(tweenTo([&] { return value; },
                        [&](float v) {
                            value = v;
                            return alive;
                        },
                        10.0f, 1.0f)
                    .withEase(Ease::Linear)
                    .onComplete([&] { completed = true; }));

    // A sequence ends with its gone step: the steps after it drive the same things.
    bool laterStep = false;
    TweenHandle sequence = tweens.sequence();
    tweens.append(sequence, tweenTo([]() -> std::optional<float> { return std::nullopt; }, [](float) {}, 1.0f, 1.0f));
    tweens.appendCallback(sequence, [&] { laterStep = true; });

    tweens.update(0.25f);
    // The setter writes before it returns false, so the second update still leaves 10 * 0.5 = 5.
    // The third must not write at all.
    alive = false;
    tweens.update(0.25f);
    tweens.update(1.0f);
    EXPECT_FALSE(written);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(laterStep);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenSystemTest, LaterTweenWritesLastAlsoAfterEarlierOnesAreDropped) {
    // The getter returns a constant, so each tween follows its own path whatever the other wrote,
    // and the float shows which wrote last.
    auto fromZero = [this](float to) {
        return tweenTo([] { return 0.0f; }, [this](float v) { value = v; }, to, 1.0f).withEase(Ease::Linear);
    };
    tweens.play(toValue(0.0f, 0.0f)); // done after the first update, so the others move down
    tweens.play(fromZero(10.0f));
    tweens.play(fromZero(20.0f));
    tweens.update(0.5f);
    // At half time the two tweens write 5 and then 10; in the opposite order 5 would remain.
    EXPECT_FLOAT_EQ(value, 10.0f);
    tweens.update(0.25f);
    EXPECT_FLOAT_EQ(value, 15.0f);
}

TEST_F(TweenSystemTest, LargeCallablesWorkAndAreReleasedWithTheirTween) {
    auto token = std::make_shared<int>(0);
    std::array<float, 64> padding{}; // too big to be kept in place
    TweenHandle handle = tweens.play(tweenTo([token, padding] { return padding[0]; },
                                             [this, token, padding](float v) { value = v + padding[1]; }, 8.0f, 1.0f)
                                         .withEase(Ease::Linear));
    // One owner is the test, one the getter and one the setter, so no extra copy of either
    // callable stays alive.
    EXPECT_EQ(token.use_count(), 3);
    tweens.update(0.5f);
    EXPECT_FLOAT_EQ(value, 4.0f);
    tweens.kill(handle);
    // The release is checked after an update, so the test does not require kill to destroy the
    // callables on the spot.
    tweens.update(0.25f);
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
} // namespace platform
