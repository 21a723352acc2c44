#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace platform {
class MeshRenderer;
} // namespace platform

namespace Tessaro::main {

class MainLine;

// What a tap near a challenge taper earns.
struct TapRating {
    std::string word;
    int points = 0;
    std::size_t effect = 0; // index into ChallengeTaper::PlayEffect
};

// Rates a tap by the line's horizontal distance from the taper; the bounds are strict
// (0.9 is "Good", 1.8 earns nothing). Nothing at 1.8 or farther.
std::optional<TapRating> rateTap(float distance);

// A challenge marker: the first press with the line close enough rates it, adds the points
// to the line's ChallengeScore and shows the rating word. It listens whatever the state of
// the run; a press too far away leaves it armed.
class ChallengeTaper : public platform::Component {
public:
    // Effects for "Perfect", "Good" and "Bad", in this order.
    std::vector<platform::TemplateRef> PlayEffect;
    platform::Ref<platform::MeshRenderer> MR;
    platform::Ref<MainLine> mainLine;
    bool Done = false;

    void onStart() override;
    void onUpdate() override;

    static void describe(platform::Describer<ChallengeTaper>& d);

private:
    void award(MainLine& line, const TapRating& rating);
};

} // namespace Tessaro::main
