/*
 * Moves a line that runs straight ahead, draws a trail of body segments and switches between two
 * headings when ChangeForward is called, until its turns are used up. startRunning sets the first
 * heading and opens the first segment; onUpdate then moves the line and stretches the newest
 * segment by the same distance. A finished line needs resetTo before startRunning can move it
 * again, since Stop and the turn count persist.
 */
#include "main/OtherLine.h"

#include "main/OtherLineTaper.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/Instantiate.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<OtherLine> registration{"OtherLine"};

// Compares Euler angles as plain numbers, with a tolerance of about 0.00001 on the length of the
// difference. Equal rotations written differently, such as y = 0 and y = 360, count as different
// headings.
bool sameHeading(platform::Vec3 a, platform::Vec3 b) {
    const platform::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

} // namespace

void OtherLine::describe(platform::Describer<OtherLine>& d) {
    d.field("MainTail", &OtherLine::MainTail)
        .field("Speed", &OtherLine::Speed)
        .field("MaxTapCount", &OtherLine::MaxTapCount)
        .field("StartForward", &OtherLine::StartForward)
        .field("TurnForward1", &OtherLine::TurnForward1)
        .field("TurnForward2", &OtherLine::TurnForward2)
        .field("Tapers", &OtherLine::Tapers)
        .field("RevivalUseTapers", &OtherLine::RevivalUseTapers)
        .field("Started", &OtherLine::Started)
        .field("Stop", &OtherLine::Stop)
        .field("TapCount", &OtherLine::TapCount)
        .field("Forward", &OtherLine::Forward)
        .method("ChangeForward", &OtherLine::ChangeForward)
        .method("InstantiateNewBody", &OtherLine::InstantiateNewBody);
}

// Keeps the configured speed, because onUpdate zeroes Speed at the last turn and resetTo needs the
// value back.
void OtherLine::onCreate() { StartSpeed = Speed; }

void OtherLine::onUpdate() {
    // Tested first, so a line with no turns to make never moves.
    if (TapCount >= MaxTapCount) {
        // With MaxTapCount 3, the third turn still opens a segment, but the next update stops here
        // before moving, so that segment is never stretched.
        Stop = true;
        Speed = 0;
    }
    if (!Started || Stop) {
        return;
    }
    const float dt = deltaTime();
    platform::Transform& pose = transform();
    pose.setPosition(pose.position() + pose.forward() * (Speed * 5 * dt));
    stretchMainBody(dt);
}

// The player's stretching: a unit segment centred on its origin keeps its back end in place.
void OtherLine::stretchMainBody(float dt) {
    platform::GameObject* body = MainBody.get();
    if (body == nullptr) {
        return;
    }
    platform::Transform& segment = body->transform();
    platform::Vec3 scale = segment.localScale();
    // Speed 3 and dt 0.02 add 0.3 to the length, and the centre moves half of that, 0.15. A
    // segment from -0.5 to 0.5 becomes -0.5 to 0.8, so its front keeps pace with the line.
    scale.z += Speed * 5 * dt;
    segment.setLocalScale(scale);
    segment.setPosition(segment.position() + segment.forward() * (2.5f * Speed * dt));
}

void OtherLine::ChangeForward() {
    // A heading that matches neither turn value goes to TurnForward1, which is then also the first
    // turn from such a StartForward.
    Forward = sameHeading(Forward, TurnForward1) ? TurnForward2 : TurnForward1;
    ++TapCount;
    // Must come before the new segment, which copies the line's rotation.
    transform().setEulerAngles(Forward);
    InstantiateNewBody();
}

void OtherLine::InstantiateNewBody() {
    platform::GameObject* segment =
        platform::instantiate(world(), MainTail, transform().position(), transform().rotation());
    if (segment == nullptr) {
        return;
    }
    MainBody = segment;
    Tails.emplace_back(segment);
}

void OtherLine::startRunning() {
    Forward = StartForward;
    transform().setEulerAngles(StartForward);
    Started = true;
    InstantiateNewBody();
}

// Leaves the heading alone, as startRunning sets it. Segments already gone are skipped, and the
// markers are re-armed only when RevivalUseTapers is set.
void OtherLine::resetTo(platform::Vec3 localPosition) {
    transform().setLocalPosition(localPosition);
    Started = false;
    Stop = false;
    Speed = StartSpeed;
    TapCount = 0;
    for (const auto& tail : Tails) {
        if (platform::GameObject* segment = tail.get()) {
            world().destroy(*segment);
        }
    }
    if (RevivalUseTapers) {
        for (const auto& marker : Tapers) {
            if (OtherLineTaper* taper = marker.get()) {
                taper->Done = false;
            }
        }
    }
}

} // namespace Tessaro::main
