/*
 * Registers Text, pairs each alignment with its name and describes the label's fields after those
 * of Graphic.
 */
#include "platform/ui/Text.h"

#include <array>

#include "platform/core/Registration.h"

namespace platform {

namespace {

// The array size is written out, so a new TextAnchor value needs both a row here and a larger
// count.
constexpr std::array<EnumName<TextAnchor>, 9> kAnchors{{
    {"UpperLeft", TextAnchor::UpperLeft},
    {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},
    {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter},
    {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},
    {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
}};

const RegisterComponent<Text> registration{"Text"};

} // namespace

// The argument's type picks this overload; its value is unused.
std::span<const EnumName<TextAnchor>> enumNames(TextAnchor) { return kAnchors; }

void Text::describe(Describer<Text>& d) {
    d.base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment);
}

} // namespace platform
