#pragma once

#include "platform/core/FieldCodec.h"
#include "platform/scene/SceneLoader.h"

namespace platform {

// Makes a copy of a template (a TemplateRef field of level data) at a world pose.
// Returns null when the template is absent.
inline GameObject* instantiate(World& world, const TemplateRef& templ, Vec3 position, Quat rotation,
                               GameObject* parent = nullptr) {
    return templ ? SceneLoader::instantiate(world, *templ, position, rotation, parent) : nullptr;
}

} // namespace platform
