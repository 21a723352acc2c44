#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventHook.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene3d/Camera.h"

namespace Tessaro::main {
class CameraFollower;
class GuideTap;
class MainLine;
class OtherLineTaper;
} // namespace Tessaro::main

namespace Tessaro::inGame {
class StartOtherLine;
}

namespace Tessaro::Collections {

class Diamond;

// What a checkpoint and a crown share: the snapshot taken when the line first reaches them
// and the revival that puts the line, its music, the camera, the fog and the counters back
// as they were then. CheckPointTrigger and Crown differ only in how they are reached and in
// what the first revival at them spends (spendOnFirstRevival).
class RevivalTarget : public platform::Component {
public:
    // Heading, music position and percentage given to the line at revival; taken from the
    // run at the first arrival when AutoRevivalValue is set.
    platform::Vec3 RevivalForward{0, 0, 0};
    float RevivalAudioTime = 0;
    int RevivalPercentage = 0;
    bool AutoRevivalValue = false;
    // Invoked once during each revival here; revival-aware components add their restores.
    platform::EventHook OnRevival;

    // Found at the start step: the line's camera and the follower on its rig, if any.
    platform::Ref<platform::Camera> MainCamera;
    platform::Ref<main::CameraFollower> MainCameraFollower;
    // The snapshot. With a rig, RevivalCameraPos and RevivalCameraRot are the rig's world
    // position and local angles (the follower places the camera below it); without one,
    // the camera's own.
    float RevivalCameraFieldOfView = 0;
    platform::Color RevivalCameraBackgroundColor;
    platform::Vec3 RevivalCameraPos;
    platform::Vec3 RevivalCameraRot;
    float RevivalCameraNear = 0;
    float RevivalCameraFar = 0;
    platform::Vec3 RevivalCameraFollowerPos;
    platform::Vec3 RevivalCameraFollowerRot;
    float RevivalCameraFollowerDistance = 0;
    float RevivalCameraFollowerSpeed = 0;
    bool RevivalCameraFollowerIsFollowing = false;
    float RevivalFogStart = 0;
    float RevivalFogEnd = 0;
    platform::Color RevivalFogColor;
    float RevivalSpeed = 0;
    platform::Vec3 RevivalTurnForward1;
    platform::Vec3 RevivalTurnForward2;
    platform::Vec3 RevivalGravity;
    platform::Color RevivalLineColor;
    platform::Color RevivalDiaColor;

    platform::Ref<main::MainLine> MainLine;
    // The line's body segments, taken at revival.
    std::vector<platform::Ref<platform::GameObject>> Tails;
    // Every diamond present at the start step: all are shown again by a revival.
    std::vector<platform::Ref<Diamond>> Diamonds;
    // Every tap guide, taken at revival.
    std::vector<platform::Ref<main::GuideTap>> GuideTaps;
    // Every secondary line's starter and every secondary-line marker present at the start
    // step: a revival puts every started secondary line back and re-arms every marker.
    std::vector<platform::Ref<inGame::StartOtherLine>> OtherLines;
    std::vector<platform::Ref<main::OtherLineTaper>> OtherLineTapers;
    // The guides already done when the snapshot was taken: the line had passed them.
    std::vector<platform::Ref<main::GuideTap>> PassedGuides;
    // Reached: holds its slot on the line.
    bool Get = false;
    // The first revival here has been charged.
    bool Used = false;
    bool Recorded = false;

    void onStart() override;

    // The revival routine. GameRevival starts it owned by the line; it holds this target
    // weakly and ends when the target is destroyed.
    platform::Routine Revival();

protected:
    // The shared fields for the members' describe: the level data, and the state that
    // summaries report.
    template <class T> static void describeRevivalFields(platform::Describer<T>& d) {
        d.template field<platform::Vec3>("RevivalForward", &T::RevivalForward)
            .template field<float>("RevivalAudioTime", &T::RevivalAudioTime)
            .template field<int>("RevivalPercentage", &T::RevivalPercentage)
            .template field<bool>("AutoRevivalValue", &T::AutoRevivalValue)
            .template field<platform::EventHook>("OnRevival", &T::OnRevival)
            .template field<bool>("Get", &T::Get)
            .template field<bool>("Used", &T::Used)
            .template field<bool>("Recorded", &T::Recorded);
    }

    // Records the snapshot once; later calls do nothing.
    void takeSnapshot();
    // What the first revival here costs: a crown also puts its icon out.
    virtual void spendOnFirstRevival();
    // The music position now, in seconds; 0 without music.
    double musicTime() const;
    // The diagnostic line of a first arrival: NAME, " Get : AudioTime-", the music position,
    // " Percentage-" and the line's percentage.
    void logReached(const std::string& name, const main::MainLine& line) const;

private:
    static platform::Routine revive(platform::Ref<RevivalTarget> target);
    void restoreLine();
    void restoreView();
    void rearmScene();
    // Music time at the line's arrival plus the time it takes to reach this target's centre.
    float musicTimeAtCentre() const;
};

} // namespace Tessaro::Collections
