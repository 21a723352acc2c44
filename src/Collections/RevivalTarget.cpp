/*
 * Takes a snapshot of the run when a checkpoint or crown is reached and returns the scene to it at
 * a revival. onStart() collects the objects involved, takeSnapshot() stores their values once, and
 * revive() writes them back in a fixed order: member restores, trail removal, line, view, then
 * collectibles and guides. The snapshot must exist before a revival, since the restore steps write
 * the stored fields without testing Recorded. Scene objects are held by references that are
 * checked before use, as they may be gone by then.
 */
#include "Collections/RevivalTarget.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "Collections/Diamond.h"
#include "inGame/StartOtherLine.h"
#include "main/CameraFollower.h"
#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "main/OtherLineTaper.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {

namespace {

constexpr float kViewOpenSeconds = 0.75f;
constexpr double kStartTapDelay = 1.0;
constexpr std::string_view kLineTailTag = "LineTail";

} // namespace

void RevivalTarget::onStart() {
    MainLine = world().findComponent<main::MainLine>();
    if (const main::MainLine* line = MainLine.get()) {
        MainCamera = line->mainObjects.MainCamera;
    }
    // Gathered once, so gems, starters and tapers created after this step are not rearmed by a
    // revival. Guides and tail pieces are instead looked up afresh at each revival.
    for (Diamond* diamond : world().findComponents<Diamond>()) {
        Diamonds.emplace_back(diamond);
    }
    for (inGame::StartOtherLine* starter : world().findComponents<inGame::StartOtherLine>()) {
        OtherLines.emplace_back(starter);
    }
    for (main::OtherLineTaper* taper : world().findComponents<main::OtherLineTaper>()) {
        OtherLineTapers.emplace_back(taper);
    }
    if (const platform::Camera* camera = MainCamera.get()) {
        // The follower is looked for on the camera's parent, the rig. Without one, the snapshot
        // and the restore fall back to the camera's own pose.
        if (const platform::GameObject* rig = camera->transform().parent()) {
            MainCameraFollower = rig->getComponent<main::CameraFollower>();
        }
    }
    Recorded = false;
}

double RevivalTarget::musicTime() const {
    const main::MainLine* line = MainLine.get();
    platform::AudioSource* music = line != nullptr ? line->start_audio.get() : nullptr;
    // Without a line or a music source the time counts as 0, so callers need no check of their
    // own.
    return music != nullptr ? music->time() : 0.0;
}

void RevivalTarget::logReached(const std::string& name, const main::MainLine& line) const {
    std::array<char, 32> seconds{};
    // Rounds to milliseconds: 12.3456 seconds is logged as 12.346.
    std::snprintf(seconds.data(), seconds.size(), "%.3f", musicTime());
    platform::Log::write(name + " Get : AudioTime-" + seconds.data() + " Percentage-" +
                         std::to_string(line.Percentage));
}

float RevivalTarget::musicTimeAtCentre() const {
    double time = musicTime();
    if (const main::MainLine* line = MainLine.get()) {
        // The line touches the volume before its centre, where a revival puts it back.
        const platform::Transform& pose = line->transform();
        // The offset to the centre projected on the line's heading: a sideways offset adds
        // nothing, and a negative result means the centre is already behind.
        const float ahead = platform::dot(transform().position() - pose.position(), pose.forward());
        const float speed = line->mainObjects.Speed * 5;
        if (ahead > 0 && speed > 0) {
            // With the centre 3 units ahead and Speed 12, speed is 60 and 0.05 seconds are added.
            // The test above keeps a zero speed out of the division and leaves the time unchanged
            // once the centre is passed.
            time += ahead / speed;
        }
    }
    return static_cast<float>(time);
}

void RevivalTarget::takeSnapshot() {
    main::MainLine* line = MainLine.get();
    // Only the first call records. Touching the target again, such as after being revived at its
    // centre, keeps the first values and doesn't add guides passed later.
    if (Recorded || line == nullptr) {
        return;
    }
    if (const platform::Camera* camera = MainCamera.get()) {
        RevivalCameraFieldOfView = camera->fieldOfView;
        RevivalCameraBackgroundColor = camera->backgroundColor;
        RevivalCameraNear = camera->nearClipPlane;
        RevivalCameraFar = camera->farClipPlane;
    }
    if (const main::CameraFollower* follower = MainCameraFollower.get()) {
        // The rig's own pose: the follower keeps the camera below it.
        RevivalCameraPos = follower->transform().position();
        RevivalCameraRot = follower->transform().localEulerAngles();
        RevivalCameraFollowerPos = follower->AddPosition;
        RevivalCameraFollowerRot = follower->Rotate;
        RevivalCameraFollowerIsFollowing = follower->Following;
        RevivalCameraFollowerDistance = follower->DistanceFromObject;
        RevivalCameraFollowerSpeed = follower->FollowSpeed;
    } else if (const platform::Camera* camera = MainCamera.get()) {
        RevivalCameraPos = camera->transform().position();
        RevivalCameraRot = camera->transform().localEulerAngles();
    }
    const platform::FogSettings& fog = platform::renderSettings(world()).fog;
    RevivalFogStart = fog.start;
    RevivalFogEnd = fog.end;
    RevivalFogColor = fog.color;
    const main::MainObjects& objects = line->mainObjects;
    RevivalSpeed = objects.Speed;
    RevivalTurnForward1 = objects.TurnForward1;
    RevivalTurnForward2 = objects.TurnForward2;
    RevivalGravity = objects.Gravity;
    // Colours are kept only for materials the line has; restoreLine() makes the same test before
    // writing them back.
    if (line->LineMaterial) {
        RevivalLineColor = line->LineMaterial->color();
    }
    if (line->DiamondMaterial) {
        RevivalDiaColor = line->DiamondMaterial->color();
    }
    for (main::GuideTap* guide : world().findComponents<main::GuideTap>()) {
        // Remembers which guides were done at this moment, as a guide's own flag will also be set
        // for those passed between here and the crash.
        if (guide->Done) {
            PassedGuides.emplace_back(guide);
        }
    }
    Recorded = true;
    // When AutoRevivalValue is off, heading, music time and percentage keep the values they
    // already hold, and restoreLine() uses those.
    if (AutoRevivalValue) {
        RevivalForward = line->transform().eulerAngles();
        RevivalAudioTime = musicTimeAtCentre();
        RevivalPercentage = line->Percentage;
    }
}

void RevivalTarget::spendOnFirstRevival() {
    if (main::MainLine* line = MainLine.get()) {
        --line->CrownCount;
    }
    // Makes the cost a single one: a CrownCount of 2 falls to 1 at the first revival here and
    // isn't lowered by later ones. revive() tests this flag, so an override that left it unset
    // would be called at each revival.
    Used = true;
}

platform::Routine RevivalTarget::Revival() {
    // Passes a reference instead of this, because the routine outlives the call and the target may
    // be destroyed while it waits.
    return revive(platform::Ref<RevivalTarget>(this));
}

platform::Routine RevivalTarget::revive(platform::Ref<RevivalTarget> target) {
    RevivalTarget* self = target.get();
    if (self == nullptr || !self->MainLine) {
        co_return;
    }
    if (!self->Used) {
        self->spendOnFirstRevival();
    }
    main::MainLine& line = *self->MainLine;
    line.Over = false;
    // The line is held still from here: stopped, not started, and its body kinematic so that
    // physics forces don't move it after it is put back.
    line.Is_Stop = true;
    line.start = false;
    if (auto* body = line.getComponent<platform::Rigidbody>()) {
        body->setKinematic(true);
    }
    self->GuideTaps.clear();
    for (main::GuideTap* guide : self->world().findComponents<main::GuideTap>()) {
        self->GuideTaps.emplace_back(guide);
    }
    // Collected before the restores run, so the loop below destroys only pieces of the old trail.
    // Each reference is checked again there, since a restore may already have destroyed its piece.
    self->Tails.clear();
    for (platform::GameObject* tail : self->world().findObjectsWithTag(kLineTailTag)) {
        self->Tails.emplace_back(tail);
    }
    // Starts again from zero because rearmScene() makes all the gathered gems collectable,
    // including those picked up before this target.
    line.DiamondCount = 0;
    // The restores run while the trail still stands and the line is where it crashed.
    self->OnRevival.invoke();
    for (const auto& tail : self->Tails) {
        if (platform::GameObject* object = tail.get()) {
            self->world().destroy(*object);
        }
    }
    line.LineBody.reset();
    self->restoreLine();
    self->restoreView();
    self->rearmScene();

    // The line is released even when the target is destroyed meanwhile: the line stands
    // revived already, and a line never released would wait for a start tap for good.
    const platform::Ref<main::MainLine> revived(&line);
    // The only wait before the line is released. From here on neither self nor line may be used,
    // as either object can be gone when the routine resumes; only the weak reference is.
    co_await platform::WaitSeconds{kStartTapDelay};
    if (main::MainLine* waiting = revived.get()) {
        waiting->EnabledStart = true;
    }
    co_await platform::WaitFrame{};
}

void RevivalTarget::restoreLine() {
    main::MainLine& line = *MainLine;
    line.Percentage = RevivalPercentage;
    platform::Transform& pose = line.transform();
    // The line goes to the target's own position, not to where it touched the volume.
    // musicTimeAtCentre() shifts the music time to fit this place.
    pose.setPosition(transform().position());
    // The heading is written twice, to the line's settings and to its transform, so the two agree
    // when the run starts again.
    line.mainObjects.Forward = RevivalForward;
    pose.setEulerAngles(RevivalForward);
    if (platform::AudioSource* music = line.start_audio.get()) {
        // Still paused: the next start of the run plays on from here.
        music->setTime(RevivalAudioTime);
    }
    main::MainObjects& objects = line.mainObjects;
    objects.EnableTurn = true;
    objects.Speed = RevivalSpeed;
    objects.TurnForward1 = RevivalTurnForward1;
    objects.TurnForward2 = RevivalTurnForward2;
    objects.Gravity = RevivalGravity;
    if (line.LineMaterial) {
        line.LineMaterial->setColor(RevivalLineColor);
    }
    if (line.DiamondMaterial) {
        line.DiamondMaterial->setColor(RevivalDiaColor);
    }
}

void RevivalTarget::restoreView() {
    auto& tweens = world().system<platform::TweenSystem>();
    platform::Camera* camera = MainCamera.get();
    if (camera != nullptr) {
        camera->fieldOfView = RevivalCameraFieldOfView;
        camera->backgroundColor = RevivalCameraBackgroundColor;
        camera->nearClipPlane = RevivalCameraNear;
        camera->farClipPlane = RevivalCameraFar;
    }
    if (main::CameraFollower* follower = MainCameraFollower.get()) {
        for (const platform::TweenHandle handle :
             {follower->DoPos, follower->DoRot, follower->DoDis, follower->DoSpe}) {
            // A follower tween still running from before the crash would go on overwriting the
            // values restored below.
            tweens.kill(handle);
        }
        // The pose is written in the form it was read: position in world space, angles relative to
        // the parent.
        follower->transform().setPosition(RevivalCameraPos);
        follower->transform().setLocalEulerAngles(RevivalCameraRot);
        follower->AddPosition = RevivalCameraFollowerPos;
        follower->Rotate = RevivalCameraFollowerRot;
        follower->Following = RevivalCameraFollowerIsFollowing;
        follower->DistanceFromObject = RevivalCameraFollowerDistance;
        follower->FollowSpeed = RevivalCameraFollowerSpeed;
    } else if (camera != nullptr) {
        camera->transform().setPosition(RevivalCameraPos);
        camera->transform().setLocalEulerAngles(RevivalCameraRot);
    }
    // The view opens again from the fog the revival screen closed it into.
    tweens.play(platform::tweenFogColor(world(), RevivalFogColor, kViewOpenSeconds));
    tweens.play(platform::tweenFogEnd(world(), RevivalFogEnd, kViewOpenSeconds));
    tweens.play(platform::tweenFogStart(world(), RevivalFogStart, kViewOpenSeconds));
    if (camera != nullptr) {
        tweens.play(platform::tweenFarClip(*camera, RevivalFogEnd, kViewOpenSeconds));
        // This is a follower on the camera object itself, apart from the one on the rig. It is not
        // part of the snapshot, so it is simply set to follow.
        if (auto* ownFollower = camera->getComponent<main::CameraFollower>()) {
            ownFollower->Following = true;
        }
    }
}

void RevivalTarget::rearmScene() {
    for (const auto& diamond : Diamonds) {
        if (Diamond* gem = diamond.get()) {
            gem->setCollectable(true);
        }
    }
    // A guide is ahead of this target when the line had not passed it on its way here: it
    // was not done when the snapshot was taken.
    const auto passed = [this](const main::GuideTap* guide) {
        // Compares by object identity. If guide A was done at the snapshot and guide B only
        // afterwards, A is found and skipped, while B is shown again and can be passed again.
        return std::ranges::any_of(PassedGuides, [guide](const auto& ref) { return ref.get() == guide; });
    };
    for (const auto& ref : GuideTaps) {
        main::GuideTap* guide = ref.get();
        if (guide == nullptr || passed(guide)) {
            continue;
        }
        if (platform::MeshRenderer* renderer = guide->MR.get()) {
            renderer->setEnabled(true);
        }
        guide->Done = false;
    }
    for (const auto& ref : OtherLines) {
        if (inGame::StartOtherLine* starter = ref.get()) {
            // Called directly for each gathered starter, without going through OnRevival, so a
            // starter needs no binding to this target.
            starter->RecoveryEnterValue();
        }
    }
    for (const auto& ref : OtherLineTapers) {
        if (main::OtherLineTaper* taper = ref.get()) {
            // No snapshot is consulted here: tapers are reset whether they fired before or after
            // this target.
            taper->Done = false;
        }
    }
}

} // namespace Tessaro::Collections
