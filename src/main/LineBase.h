#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {

class CameraFollower;
class MainLine;

// The start base: the platform the player's line rests on before the level is launched.
// While it holds the line, the line (a child of the base, its body kinematic) and the camera
// rig's follower are switched off. LaunchBase, bound in level data to a control, sinks the
// base by DownValue and spins the line over DownTime seconds, plays the launch dust and
// silences the menu's preview music; then Starting releases the line, which waits for its
// start tap. Once per scene.
class LineBase : public platform::Component {
public:
    float DownTime = 1.5f;
    float DownValue = 2;
    // Height of the launch dust above the line.
    float LandEffectDeviation = 0.5f;

    void onCreate() override;
    void onStart() override;

    void LaunchBase();
    // Releases the line; called by name DownTime seconds after LaunchBase.
    void Starting();

    static void describe(platform::Describer<LineBase>& d);

private:
    void killTweens();
    // The follower on the rig of the line's camera; null without a rig.
    CameraFollower* rigFollower() const;
    // Switches the line and the rig's follower off (HELD) or on again.
    void holdLine(MainLine& line, bool held);

    platform::Ref<MainLine> line_;
    // The menu's preview music, carried over from the menu scene; absent when the level was
    // not entered from the menu.
    platform::Ref<platform::GameObject> menuMusic_;
    // World position of the sunk base.
    platform::Vec3 DownPosition;
    // The line's local angles on the sinking base.
    platform::Vec3 DownRotation;
    bool Done = false;
};

} // namespace Tessaro::main
