#pragma once

#include "main/MainLine.h"
#include "platform/core/Contact.h"

namespace Tessaro::inGame {

// The line that entered a trigger volume, or null when the body that entered is not the line.
inline main::MainLine* enteringLine(const platform::Contact& other) {
    return other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
}

// The line, when it entered running; null when something else entered or the line is stopped.
inline main::MainLine* enteringRunningLine(const platform::Contact& other) {
    main::MainLine* line = enteringLine(other);
    return line != nullptr && !line->Is_Stop ? line : nullptr;
}

} // namespace Tessaro::inGame
