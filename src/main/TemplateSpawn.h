#pragma once

#include "platform/core/FieldCodec.h"
#include "platform/math/Vec3.h"

namespace platform {
class GameObject;
class World;
} // namespace platform

namespace Tessaro::main {

// Makes a copy of TEMPL at the world POSITION, keeping the rotation written in the template
// file itself (identity when it names none). Null when the template is absent.
platform::GameObject* spawnWithOwnRotation(platform::World& world, const platform::TemplateRef& templ,
                                           platform::Vec3 position);

} // namespace Tessaro::main
