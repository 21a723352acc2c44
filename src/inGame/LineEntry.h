#pragma once

#include "main/MainLine.h"
#include "platform/core/Contact.h"
#include "platform/core/GameObject.h"

namespace Tessaro::inGame {

// The player's line when OTHER, the body entering a trigger volume, is it; null for any
// other body.
inline main::MainLine* enteringLine(const platform::Contact& other) {
    return other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
}

// The line when it is OTHER and running (Is_Stop clear): the condition of the players that
// start a sound, a particle effect or a video.
inline main::MainLine* runningLine(const platform::Contact& other) {
    main::MainLine* line = enteringLine(other);
    return line != nullptr && !line->Is_Stop ? line : nullptr;
}

} // namespace Tessaro::inGame
