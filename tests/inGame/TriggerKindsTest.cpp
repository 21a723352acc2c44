/*
 * Runs seven kinds of trigger through the same three situations: a stopped line entering, another
 * body entering, and a revival after the change. A table supplies, per kind, a function that puts
 * the trigger on a volume and hands back a probe, plus the two outcomes that differ between kinds.
 * A test builds the level, places the kind, causes an entry and then calls the probe. Entries are
 * confirmed as well, so a probe that reads "unchanged" can't pass merely because nothing touched
 * the volume.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "SceneryScene.h"
#include "inGame/CameraChanger.h"
#include "inGame/CameraShakeTrigger.h"
#include "inGame/CameraTrigger.h"
#include "inGame/FogChanger.h"
#include "inGame/ImageChanger.h"
#include "inGame/LightChanger.h"
#include "inGame/MaterialChanger.h"
#include "main/CameraShake.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene3d/Light.h"
#include "platform/ui/Image.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;

class TriggerKinds : public SceneryScene {
public:
    // Public because the table's functions aren't members and reach the scene through a
    // TriggerKinds reference.
    main::CameraFollower& cameraFollower() { return *follower; }
    platform::FogSettings& sceneFog() { return fog(); }

protected:
    // Runs the line to x = 20 and crashes it there: it stands stopped.
    void crashAt20() {
        startRun();
        runTo(20);
        crash();
        seconds(0.5);
        ASSERT_TRUE(line->Is_Stop);
    }
};

// One trigger kind: PLACE puts it on a volume and returns whether what it changes reads
// as changed.
struct Kind {
    std::string name;
    // The returned probe holds references to components on the volume or to the scene, so it may
    // be called just while those live. It reads state and changes nothing, which lets the revival
    // test call it both before and after.
    std::function<std::function<bool()>(TriggerKinds&, platform::GameObject& volume)> place;
    bool actsForStoppedLine;
    bool keptByRevival;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

class EveryKind : public TriggerKinds, public testing::WithParamInterface<Kind> {};

TEST_P(EveryKind, OnlyTheFogAndLightChangersActWhenAStoppedLineEnters) {
    makeLevel();
    crashAt20();
    // Placed after the crash, so that the entry happens with the line already stopped.
    platform::GameObject& volume = volumeAtLine();
    const auto acted = GetParam().place(*this, volume);
    frames(3);
    ASSERT_EQ(volume.getComponent<EntryProbe>()->entries, 1);
    EXPECT_EQ(acted(), GetParam().actsForStoppedLine);
}

TEST_P(EveryKind, NoKindActsForABodyThatIsNotTheLine) {
    makeLevel();
    // The local name hides the member function even inside its own initialiser, hence this->.
    platform::GameObject& volume = this->volume(40);
    const auto acted = GetParam().place(*this, volume);
    platform::GameObject& crate = box("Crate", {40, 3, 0}, {1, 1, 1});
    crate.addComponent<platform::Rigidbody>();
    seconds(1);
    ASSERT_GT(volume.getComponent<EntryProbe>()->bodies, 0) << "the crate fell into the volume";
    EXPECT_FALSE(acted());
}

TEST_P(EveryKind, ARevivalPutsBackOnlyWhatTheCheckpointsSnapshotHolds) {
    makeLevel();
    checkpoint(20);
    // The volume at 30 lies past the checkpoint at 20, so along the path the snapshot comes before
    // the trigger's change.
    platform::GameObject& volume = this->volume(30);
    const auto acted = GetParam().place(*this, volume);
    startRun();
    enter(volume);
    // Without this, a kind that never acted would look like one that the revival had put back.
    ASSERT_TRUE(acted());
    reviveAfter(45);
    seconds(1);
    EXPECT_EQ(acted(), GetParam().keptByRevival);
}

const Kind kKinds[] = {
    {"CameraChanger",
     [](TriggerKinds&, platform::GameObject& v) {
         auto& changer = v.addComponent<CameraChanger>();
         changer.FieldOfView = 90;
         // No camera is assigned here, so the probe checks that the changer has one before reading
         // its field of view.
         return std::function<bool()>(
             [&changer] { return changer.Camera && changer.Camera->fieldOfView == 90; });
     },
     false, false},
    {"CameraTrigger",
     [](TriggerKinds& scene, platform::GameObject& v) {
         auto& trigger = v.addComponent<CameraTrigger>();
         trigger.SetCamera = &scene.cameraFollower();
         trigger.NewDistance = 99;
         trigger.NeedTime = 0;
         return std::function<bool()>([&scene] { return scene.cameraFollower().DistanceFromObject == 99; });
     },
     false, false},
    {"CameraShakeTrigger",
     [](TriggerKinds&, platform::GameObject& v) {
         auto& shake = v.addComponent<main::CameraShake>();
         v.addComponent<CameraShakeTrigger>().CameraShake = &shake;
         // The probe takes 0.2 as the untouched value; any other quake counts as acted.
         return std::function<bool()>([&shake] { return shake.quake != 0.2f; });
     },
     false, true},
    {"FogChanger",
     [](TriggerKinds& scene, platform::GameObject& v) {
         v.addComponent<FogChanger>().Mode = FogChanger::FogMode::Exponential;
         return std::function<bool()>(
             [&scene] { return scene.sceneFog().mode == platform::SceneFogMode::Exponential; });
     },
     true, true},
    {"LightChanger",
     [](TriggerKinds&, platform::GameObject& v) {
         auto& light = v.addComponent<platform::Light>();
         auto& changer = v.addComponent<LightChanger>();
         changer.Light = &light;
         changer.Type = LightChanger::LightType::Spot;
         return std::function<bool()>([&light] { return light.type == platform::LightType::Spot; });
     },
     true, true},
    {"ImageChanger",
     [](TriggerKinds&, platform::GameObject& v) {
         auto& image = v.addComponent<platform::Image>();
         auto& changer = v.addComponent<ImageChanger>();
         changer.Image = &image;
         changer.MainType = platform::ImageDrawType::Filled;
         return std::function<bool()>([&image] { return image.type == platform::ImageDrawType::Filled; });
     },
     false, true},
    {"MaterialChanger",
     [](TriggerKinds&, platform::GameObject& v) {
         auto& changer = v.addComponent<MaterialChanger>();
         // Made anew at each placement, so emission switched on in one test can't show up in the
         // next.
         changer.Material = std::make_shared<platform::Material>("Glow");
         changer.LightMaterial = true;
         return std::function<bool()>([&changer] { return changer.Material->emissionEnabled(); });
     },
     false, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return info.param.name; });

} // namespace
} // namespace Tessaro::inGame
