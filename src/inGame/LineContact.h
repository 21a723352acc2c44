#pragma once

#include "main/MainLine.h"
#include "platform/core/Contact.h"
#include "platform/core/GameObject.h"

namespace Tessaro::inGame {

// The player's line when it is what entered a trigger volume; null for any other body.
inline main::MainLine* enteringLine(const platform::Contact& other) {
    return other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
}

} // namespace Tessaro::inGame
