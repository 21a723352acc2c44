/*
 * Feeds hand-written lists of touching pairs to a ContactTracker and checks the reports it draws
 * from the difference between one list and the next. Each update stands for one step, and the
 * tracker remembers the previous list, so the order of the calls within a test matters. No
 * simulation runs, which lets the reports be compared exactly.
 */
#include "platform/physics/ContactTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

const BodyId kA{0, 1};
const BodyId kB{1, 1};
const BodyId kC{2, 1};

// The keys are the index plus 10, so kA, kB and kC appear as 10, 11 and 12 in the expected
// reports.
ContactTracker::Pair solid(BodyId x, BodyId y) { return ContactTracker::makePair(x, x.index + 10, y, y.index + 10, false); }
ContactTracker::Pair trigger(BodyId x, BodyId y) { return ContactTracker::makePair(x, x.index + 10, y, y.index + 10, true); }

std::vector<ContactReport> update(ContactTracker& tracker, std::vector<ContactTracker::Pair> touching) {
    std::vector<ContactReport> out;
    tracker.update(std::move(touching), out);
    return out;
}

TEST(ContactTracker, ReportsEachTouchOnceAndItsEnd) {
    ContactTracker tracker;
    // The pair given twice, once in each order, is one touch, reported with the lower index first.
    const std::vector<ContactReport> begun = update(tracker, {solid(kB, kA), solid(kA, kB)});
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0], (ContactReport{ContactEvent::CollisionBegin, kA, kB, 10, 11}));
    EXPECT_TRUE(update(tracker, {solid(kA, kB)}).empty()) << "staying in contact reports nothing";
    const std::vector<ContactReport> ended = update(tracker, {});
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].event, ContactEvent::CollisionEnd);
    EXPECT_EQ(update(tracker, {solid(kA, kB)}).size(), 1u) << "a new touch begins again";
}

TEST(ContactTracker, TriggersReportEntryOnlyAndEnterAgainAfterLeaving) {
    ContactTracker tracker;
    const std::vector<ContactReport> entered = update(tracker, {trigger(kC, kA)});
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0], (ContactReport{ContactEvent::TriggerEnter, kA, kC, 10, 12}));
    EXPECT_TRUE(update(tracker, {trigger(kA, kC)}).empty());
    EXPECT_TRUE(update(tracker, {}).empty()) << "leaving a trigger reports nothing";
    EXPECT_EQ(update(tracker, {trigger(kA, kC)}).size(), 1u);
}

TEST(ContactTracker, OrdersEndsBeforeBeginsByPairWhateverTheInputOrder) {
    ContactTracker tracker;
    update(tracker, {solid(kA, kC)});
    // The pair (0, 2) is missing from this list, so its end leads; the new pairs follow as (0, 1),
    // then (1, 2), although they were given the other way round.
    const std::vector<ContactReport> out = update(tracker, {trigger(kB, kC), solid(kB, kA)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (ContactReport{ContactEvent::CollisionEnd, kA, kC, 10, 12}));
    EXPECT_EQ(out[1], (ContactReport{ContactEvent::CollisionBegin, kA, kB, 10, 11}));
    EXPECT_EQ(out[2], (ContactReport{ContactEvent::TriggerEnter, kB, kC, 11, 12}));
}

TEST(ContactTracker, EndingABodysPairsReportsSolidEndsAndForgetsTriggers) {
    ContactTracker tracker;
    update(tracker, {solid(kA, kB), trigger(kA, kC), solid(kB, kC)});
    std::vector<ContactReport> out;
    tracker.endPairsOf(kA, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (ContactReport{ContactEvent::CollisionEnd, kA, kB, 10, 11}));
    EXPECT_EQ(tracker.touchingCount(), 1u);
    // The solid pair of kB and kC was still held, so two of the three count as new.
    const std::vector<ContactReport> again = update(tracker, {solid(kA, kB), trigger(kA, kC), solid(kB, kC)});
    EXPECT_EQ(again.size(), 2u) << "touching after the end begins anew";

    tracker.forget(kB);
    EXPECT_EQ(tracker.touchingCount(), 1u);
    EXPECT_TRUE(update(tracker, {trigger(kA, kC)}).empty()) << "a removed body's pairs end without reports";
}

} // namespace
} // namespace platform
