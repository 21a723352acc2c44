#pragma once

#include <span>
#include <string>

#include "platform/ui/Graphic.h"

namespace platform {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

std::span<const EnumName<TextAnchor>> enumNames(TextAnchor);

// A UTF-8 label inside the object's rectangle; "\n" breaks lines, long lines wrap.
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;

    static void describe(Describer<Text>& d);
};

} // namespace platform
