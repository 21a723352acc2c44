/*
 * Checks how a challenge taper scores a press by the line's distance from it, and that a rated
 * taper does not score again. The fixture keeps the line from starting, so a test can place it by
 * hand and then send a tap through a whole world frame. Results are read from the line's score,
 * the text it refers to, the taper's Done flag and the effect objects left in the world.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LineSceneFixture.h"
#include "main/ChallengeTaper.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/ui/Text.h"

namespace {

using Tessaro::main::ChallengeTaper;
using platform::Vec3;

class ChallengeTaperTest : public corvalis_test::LineScene {
protected:
    ChallengeTaperTest() {
        // The line stays where it is put: taps do not start a run here.
        line->EnabledStart = false;
        returnText = &world.createObject("ReturnText").addComponent<platform::Text>();
        line->gUIObjects.ReturnText = returnText;
    }
    ChallengeTaper& addTaper(Vec3 at) {
        auto& object = world.createObject("Taper");
        object.transform().setPosition(at);
        renderer = &object.addComponent<platform::MeshRenderer>();
        auto& taper = object.addComponent<ChallengeTaper>();
        // The order is perfect, good, bad. Each template leaves an object under its own name, so
        // countObjects can tell which one was played.
        taper.PlayEffect = {effectTemplate("PerfectEffect"), effectTemplate("GoodEffect"),
                            effectTemplate("BadEffect")};
        return taper;
    }

    platform::Text* returnText = nullptr;
    // Renderer of the taper added last; a further addTaper call overwrites it.
    platform::MeshRenderer* renderer = nullptr;
};

// In the unrated rows word and effect are both null and points is 0; the taper must then stay
// armed and visible.
struct RatingCase {
    float distance;
    const char* word; // null: no rating
    int points;
    const char* effect;
};

TEST_F(ChallengeTaperTest, APressIsRatedByTheHorizontalDistanceWithStrictBounds) {
    // Each bound is tried from both sides: 0.89 is still Perfect while 0.9 itself is already Good,
    // and the same holds at 1.3 and 1.8.
    const RatingCase cases[] = {
        {0.0f, "Perfect", 3, "PerfectEffect"}, {0.89f, "Perfect", 3, "PerfectEffect"},
        {0.9f, "Good", 2, "GoodEffect"},       {1.29f, "Good", 2, "GoodEffect"},
        {1.3f, "Bad", 1, "BadEffect"},         {1.79f, "Bad", 1, "BadEffect"},
        {1.8f, nullptr, 0, nullptr},           {5.0f, nullptr, 0, nullptr},
    };
    for (const RatingCase& c : cases) {
        const std::string label = "at " + std::to_string(c.distance);
        // Score and text outlast a row, so they are cleared before the next taper is tried.
        line->ChallengeScore = 0;
        returnText->text = "";
        ChallengeTaper& taper = addTaper({0, 0, 0});
        // Height does not count.
        lineObject->transform().setPosition({c.distance, 4, 0});
        step();
        tap();
        EXPECT_EQ(line->ChallengeScore, c.points) << label;
        EXPECT_EQ(taper.Done, c.word != nullptr) << label;
        EXPECT_EQ(renderer->enabled(), c.word == nullptr) << label;
        EXPECT_EQ(returnText->text, c.word ? c.word : "") << label;
        if (c.effect) {
            EXPECT_EQ(countObjects(c.effect), 1) << label;
            // Removed so that the next row with the same effect name counts from zero again.
            world.destroy(*world.findObject(c.effect));
        }
        world.destroy(taper.gameObject());
        step();
    }
}

TEST_F(ChallengeTaperTest, AnUnratedPressLeavesTheTaperArmedForALaterOne) {
    ChallengeTaper& taper = addTaper({0, 0, 0});
    lineObject->transform().setPosition({1.8f, 0, 0});
    step();
    tap();
    EXPECT_FALSE(taper.Done);

    // 0.3 on both x and z is about 0.42 away, well inside the Perfect bound of 0.9.
    lineObject->transform().setPosition({0.3f, 0, 0.3f});
    tap();
    EXPECT_TRUE(taper.Done);
    EXPECT_EQ(line->ChallengeScore, 3);
    tap();
    EXPECT_EQ(line->ChallengeScore, 3) << "a rated taper is done";
}

TEST_F(ChallengeTaperTest, OnePressIsRatedByEveryTaperInReach) {
    addTaper({0, 0, 0});
    addTaper({0, 0, 1.0f});
    addTaper({0, 0, 3.0f});
    step();
    tap();
    // The line was not moved: distance 0 gives 3, distance 1.0 gives 2, and 3.0 is past the 1.8
    // limit and adds nothing.
    EXPECT_EQ(line->ChallengeScore, 3 + 2);
    // Both ratings write to the same text, so its presence is checked and not which word is left.
    EXPECT_FALSE(returnText->text.empty());
}

TEST_F(ChallengeTaperTest, TheScoreLineShowsAnAwardWithNoRunTickAfterIt) {
    auto& scoreText = world.createObject("ScoreText").addComponent<platform::Text>();
    line->gUIObjects.ScoreText = &scoreText;
    addTaper({0, 0, 0});
    step();
    tap();
    EXPECT_EQ(scoreText.text, "3");
}

TEST_F(ChallengeTaperTest, ThreePerfectTapsAddNineWithoutATextToShowThem) {
    line->gUIObjects.ReturnText = nullptr;
    for (float z : {0.0f, 10.0f, 20.0f}) {
        addTaper({0, 0, z});
    }
    step();
    for (float z : {0.0f, 10.0f, 20.0f}) {
        // The line is 0.1 from one taper and at least 10 from the other two, so each tap adds 3
        // once.
        lineObject->transform().setPosition({0.1f, 0, z});
        tap();
    }
    EXPECT_EQ(line->ChallengeScore, 9);
}

} // namespace
