/*
 * Spins a checkpoint's marker and reacts when an object carrying a MainLine enters the trigger. A
 * pass raises the pick-up event, marks the latest checkpoint as not a crown, starts the marker
 * animation and takes a snapshot. The inherited Get flag then guards the part done once: claiming
 * a slot on the line and logging its number.
 */
#include "Collections/CheckPointTrigger.h"

#include <array>
#include <string>

#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<CheckPointTrigger> registration{"CheckPointTrigger"};

constexpr float kMarkerTurnPerSecond = 50;
constexpr float kMarkerShrinkSeconds = 0.5f;

} // namespace

void CheckPointTrigger::describe(platform::Describer<CheckPointTrigger>& d) {
    d.field("MainGetting", &CheckPointTrigger::MainGetting);
    describeRevivalFields(d);
}

void CheckPointTrigger::onUpdate() {
    if (platform::GameObject* marker = MainGetting.get()) {
        platform::Transform& pose = marker->transform();
        // Scaling by the frame time keeps the turn rate independent of the frame rate: a 0.02 s
        // frame turns by 50 * 0.02 = 1.
        pose.setLocalRotation(
            pose.localRotation() *
            platform::Quat::angleAxis(kMarkerTurnPerSecond * deltaTime(), platform::Vec3::up()));
    }
}

void CheckPointTrigger::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* line =
        other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
    // Objects without a MainLine may enter the volume too and are ignored.
    if (line == nullptr) {
        return;
    }
    line->gameEvents.OnPickGem.invoke();
    line->LasetCheckPointIsCrown = false;
    startRoutine(onGettingAnim(platform::QualitySettings::level() > 0));
    takeSnapshot();
    // The steps above also run on later passes; without this test a second pass would take another
    // slot for the same checkpoint.
    if (Get) {
        return;
    }
    Get = true;
    logReached("CheckPoint" + std::to_string(takeSlot(*line)), *line);
}

int CheckPointTrigger::takeSlot(main::MainLine& line) {
    // Pointers to the line's own references, so the assignment below changes the line and not a
    // copy.
    const std::array<platform::Ref<platform::GameObject>*, 4> firstFour{&line.CheckPoint1, &line.CheckPoint2,
                                                                        &line.CheckPoint3, &line.CheckPoint4};
    for (std::size_t i = 0; i < firstFour.size(); ++i) {
        if (!*firstFour[i]) {
            *firstFour[i] = &gameObject();
            // Slots count from 1: with CheckPoint1 and CheckPoint2 filled, i is 2 and the result
            // is 3.
            return static_cast<int>(i) + 1;
        }
    }
    // Not tested for being empty, so a further checkpoint replaces the one held here and gets 5 as
    // well.
    line.CheckPoint5 = &gameObject();
    return 5;
}

platform::Routine CheckPointTrigger::onGettingAnim(bool highQuality) {
    platform::GameObject* marker = MainGetting.get();
    platform::GameObject* part = marker != nullptr ? marker->transform().child(1) : nullptr;
    if (part != nullptr) {
        if (highQuality) {
            // InBack swells the part slightly before it shrinks to nothing.
            world().system<platform::TweenSystem>().play(
                platform::tweenLocalScale(part, platform::Vec3::zero(), kMarkerShrinkSeconds)
                    .withEase(platform::Ease::InBack));
            if (platform::GameObject* sparkle = marker->transform().child(2)) {
                if (auto* particles = sparkle->getComponent<platform::ParticleSystem>()) {
                    particles->play();
                }
            }
        } else {
            part->transform().setLocalScale(platform::Vec3::zero());
        }
    }
    // The one await in the body, and what makes this function a coroutine.
    co_await platform::WaitFrame{};
}

} // namespace Tessaro::Collections
