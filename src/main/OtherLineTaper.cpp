/*
 * Checks every frame whether the line in MainMover has come up to this marker; on the first frame
 * it has, calls its ChangeForward and sets Done, after which updates return at once. Creation
 * looks up the player's line, whose halt suspends the check, and switches off the marker's own
 * mesh.
 */
#include "main/OtherLineTaper.h"

#include "main/MainLine.h"
#include "main/OtherLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/MeshRenderer.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<OtherLineTaper> registration{"OtherLineTaper"};

// A line running straight through a marker shares one coordinate with it; the lead lets the
// strict comparisons pass there.
constexpr float kLead = 0.06f;

} // namespace

void OtherLineTaper::describe(platform::Describer<OtherLineTaper>& d) {
    d.field("MainMover", &OtherLineTaper::MainMover).field("Done", &OtherLineTaper::Done);
}

void OtherLineTaper::onCreate() {
    Line = world().findComponent<main::MainLine>();
    if (auto* renderer = getComponent<platform::MeshRenderer>()) {
        renderer->setEnabled(false);
    }
}

void OtherLineTaper::onUpdate() {
    OtherLine* mover = MainMover.get();
    const main::MainLine* line = Line.get();
    if (Done || mover == nullptr || !mover->Started || (line != nullptr && line->Is_Stop)) {
        return;
    }
    const platform::Vec3 at = transform().position();
    const platform::Vec3 moving = mover->transform().position();
    // Both axes must pass: for a marker at x 10, z 5, a line at 10, 5.2 turns (10 > 9.94, 5.2 >
    // 4.94), while one at 10, 4 waits.
    if (moving.x > at.x - kLead && moving.z > at.z - kLead) {
        mover->ChangeForward();
        Done = true;
    }
}

} // namespace Tessaro::main
