/*
 * Checks what a touch does to diamonds and to the tokens that hide them, and what a revival
 * undoes. Touches come either from the line running through a volume or from touch, which reports
 * a contact directly and lets a test choose the body. A diamond reacts to the line and ignores a
 * stranger, while a token is spent by the stranger too. Tokens are not destroyed when spent: their
 * state shows in their scale and sphere collider.
 */
#include <gtest/gtest.h>

#include "Collections/FuCollection.h"
#include "RevivalScene.h"

namespace Tessaro::Collections {
namespace {

using namespace testing_support;
using platform::Vec3;

class DiamondTest : public RevivalScene {
protected:
    void touch(platform::Component& volume, platform::GameObject& body) {
        world.sendTriggerEnter(volume.gameObject(), platform::Contact{nullptr, &body, ""});
    }

    struct Token {
        FuCollection* token = nullptr;
        platform::GameObject* diamond = nullptr;
    };

    // A token at X hiding a diamond; the diamond is a Diamond only when COUNTED.
    Token token(float x, bool counted) {
        Token made;
        if (counted) {
            made.diamond = &diamond(x).gameObject();
        } else {
            // A plain trigger object: it has the sphere that a token switches off and on, but a
            // revival does not count it among the diamonds.
            made.diamond = &world.createObject("Hidden");
            addTrigger(*made.diamond);
        }
        platform::GameObject& object = world.createObject("Token");
        object.transform().setPosition({x, 0.5f, 0});
        // A scale other than one shows that a restore brings back the token's own size.
        object.transform().setLocalScale(Vec3::one() * 3);
        addTrigger(object);
        made.token = &object.addComponent<FuCollection>();
        made.token->TargetDiamond = made.diamond;
        return made;
    }

    // The object must carry a SphereCollider, as the result of the lookup is dereferenced
    // directly.
    static bool sphereOn(const platform::GameObject& object) {
        return object.getComponent<platform::SphereCollider>()->enabled();
    }
};

TEST_F(DiamondTest, TheLineCollectsADiamondOnceAndOtherBodiesPassIt) {
    for (const int quality : {0, 1}) {
        prefs().setInt("DisplayQualityLevel", quality);
        makeLevel();
        Diamond& gem = diamond(5);
        platform::GameObject& stranger = world.createObject("Stranger");
        frame();
        touch(gem, stranger);
        EXPECT_TRUE(collectable(gem));
        startRun();
        runTo(6);
        EXPECT_EQ(line->DiamondCount, 1);
        EXPECT_EQ(gemsPicked, 1);
        EXPECT_FALSE(collectable(gem)) << "hidden, but still in the scene for a revival";
        EXPECT_EQ(count("DiamondEffect"), quality > 0 ? 1 : 0) << "quality " << quality;
        if (quality > 0) {
            EXPECT_LT(platform::angleBetween(world.findObject("DiamondEffect")->transform().rotation(),
                                             platform::Quat::euler(-90, 0, 0)),
                      0.01f);
            seconds(10.1);
            EXPECT_EQ(count("DiamondEffect"), 0);
        }
        // The line and the diamond are removed and the pick count is zeroed, so the second quality
        // starts fresh and can expect counts of 1 again.
        world.destroy(*lineObject);
        world.destroy(gem.gameObject());
        gemsPicked = 0;
        frame();
    }
}

TEST_F(DiamondTest, ARevivalShowsEveryDiamondAgainAndTheCountStartsFromZero) {
    makeLevel();
    Diamond* gems[] = {&diamond(3), &diamond(12), &diamond(15)};
    checkpoint(8);
    startRun();
    runTo(20);
    ASSERT_EQ(line->DiamondCount, 3);
    crash();
    pressContinue();
    EXPECT_EQ(line->DiamondCount, 0);
    for (const Diamond* gem : gems) {
        EXPECT_TRUE(collectable(*gem));
    }
    seconds(1.1);
    frame(press());
    runTo(20);
    // Reviving at x = 8 leaves the diamonds at 12 and 15 ahead and the one at 3 behind, so two of
    // the three count.
    EXPECT_EQ(line->DiamondCount, 2) << "only those after the checkpoint can be had again";
}

TEST_F(DiamondTest, AnyBodySpendsATokenAndItsBoundTargetPutsItBackBeforeTheDiamondsReturn) {
    makeLevel();
    const Token early = token(3, false);
    const Token hidden = token(12, false);
    const Token counted = token(14, true);
    checkpoint(8);
    // The tokens hide their diamonds in their start step, which runs in this frame.
    frame();
    for (const Token& t : {early, hidden, counted}) {
        EXPECT_EQ(t.diamond->transform().localScale(), Vec3::zero());
        EXPECT_FALSE(sphereOn(*t.diamond));
        EXPECT_TRUE(sphereOn(t.token->gameObject()));
    }
    platform::GameObject& stranger = world.createObject("Stranger");
    touch(*early.token, stranger);
    EXPECT_FALSE(early.token->TargetCheckPoint) << "touched before any checkpoint: never put back";
    // The token shrinks away and its diamond appears over a short time; both are finished after
    // 0.6 seconds.
    seconds(0.6);
    EXPECT_EQ(early.token->transform().localScale(), Vec3::zero());
    EXPECT_NEAR(early.diamond->transform().localScale().x, 0.333333f, 1e-5f);
    EXPECT_TRUE(sphereOn(*early.diamond));
    EXPECT_FALSE(sphereOn(early.token->gameObject()));

    startRun();
    // The line passes the checkpoint at 8 before the tokens at 12 and 14, so these two bind to it.
    // The token at 3 was spent earlier.
    runTo(16);
    ASSERT_TRUE(hidden.token->TargetCheckPoint);
    crash();
    pressContinue();
    // Without a target the early token gets no restore, so it stays spent and its diamond stays
    // out.
    EXPECT_EQ(early.token->transform().localScale(), Vec3::zero());
    EXPECT_TRUE(sphereOn(*early.diamond));
    for (const Token& t : {hidden, counted}) {
        EXPECT_EQ(t.token->transform().localScale(), Vec3::one() * 3);
        EXPECT_TRUE(sphereOn(t.token->gameObject()));
        EXPECT_EQ(t.diamond->transform().localScale(), Vec3::zero());
    }
    // The order of the two steps shows here. The tokens' restore switches both diamonds' spheres
    // off, and the revival then switches on only those that are a Diamond.
    EXPECT_FALSE(sphereOn(*hidden.diamond));
    // The revival shows every listed diamond after the token's restore hid it.
    EXPECT_TRUE(sphereOn(*counted.diamond));
}

} // namespace
} // namespace Tessaro::Collections
