/*
 * Finds the trail by its tag on a running line's entry, lists the segments and schedules their
 * destruction, sparing at most one. The frame tick supplies the reference point for that
 * exception.
 */
#include "inGame/DestoryLineBodys.h"

#include <string_view>

#include "inGame/LineContact.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<DestoryLineBodys> registration{"DestoryLineBodys"};

constexpr std::string_view kLineTailTag = "LineTail";

} // namespace

void DestoryLineBodys::describe(platform::Describer<DestoryLineBodys>& d) {
    d.field("NeedTime", &DestoryLineBodys::NeedTime);
}

void DestoryLineBodys::onStart() { line_ = world().findComponent<main::MainLine>(); }

void DestoryLineBodys::onUpdate() {
    if (const main::MainLine* line = line_.get()) {
        layingAtTick_ = line->LineBody;
    }
}

void DestoryLineBodys::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = enteringLine(other);
    if (line == nullptr || line->Is_Stop) {
        return;
    }
    // Noted A and now B spares B; noted A and still A spares nothing, so the segment being laid
    // goes too.
    const platform::GameObject* begunSinceTick =
        line->LineBody.get() != layingAtTick_.get() ? line->LineBody.get() : nullptr;
    // Only the list starts afresh: segments from an earlier entry are already scheduled for
    // destruction in the world.
    LineBodys.clear();
    for (platform::GameObject* segment : world().findObjectsWithTag(kLineTailTag)) {
        if (segment != begunSinceTick) {
            LineBodys.emplace_back(segment);
            world().destroy(*segment, NeedTime);
        }
    }
}

} // namespace Tessaro::inGame
