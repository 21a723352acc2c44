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

void DestoryLineBodys::onUpdate() {
    LineBodys.clear();
    for (platform::GameObject* segment : world().findObjectsWithTag(kLineTailTag)) {
        LineBodys.emplace_back(segment);
    }
}

void DestoryLineBodys::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = enteringLine(other);
    if (line == nullptr || line->Is_Stop) {
        return;
    }
    for (const auto& body : LineBodys) {
        if (platform::GameObject* segment = body.get()) {
            world().destroy(*segment, NeedTime);
        }
    }
}

} // namespace Tessaro::inGame
