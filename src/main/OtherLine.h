#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {

class OtherLineTaper;

// A scripted line that runs across the level on its own once a StartOtherLine starts it: it
// lays its own body segments and turns between its two headings at its markers
// (OtherLineTaper), and stops for good after MaxTapCount turns. A revival at any checkpoint
// or crown puts a started line back at its start, idle (StartOtherLine::RecoveryEnterValue).
class OtherLine : public platform::Component {
public:
    platform::TemplateRef MainTail;
    // The line advances Speed x 5 units a second.
    float Speed = 2.4f;
    int MaxTapCount = 0;
    platform::Vec3 StartForward{0, 0, 0};
    platform::Vec3 TurnForward1{0, 90, 0};
    platform::Vec3 TurnForward2{0, 0, 0};
    std::vector<platform::Ref<OtherLineTaper>> Tapers;
    // A revival re-arms the markers in Tapers.
    bool RevivalUseTapers = false;
    bool Started = false;
    bool Stop = false;
    int TapCount = 0;
    platform::Vec3 Forward{0, 0, 0};
    // The segment being stretched.
    platform::Ref<platform::GameObject> MainBody;
    // Speed at creation, put back by a revival.
    float StartSpeed = 0;
    // Every segment made since the scene loaded, in order. A revival destroys them and keeps
    // the entries, which then read as absent.
    std::vector<platform::Ref<platform::GameObject>> Tails;

    void onCreate() override;
    void onUpdate() override;

    // Turns to the other heading and begins a new segment; called by the markers.
    void ChangeForward();
    // Begins a segment from MainTail at the line's pose; nothing without a template.
    void InstantiateNewBody();

    // Sets off along StartForward with a new segment (the start trigger's entry).
    void startRunning();
    // Back to idle at LOCALPOSITION: stopped, at its first speed, no turns made, its
    // segments gone, and its markers re-armed when RevivalUseTapers is set.
    void resetTo(platform::Vec3 localPosition);

    static void describe(platform::Describer<OtherLine>& d);

private:
    void stretchMainBody(float dt);
};

} // namespace Tessaro::main
