#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Material.h"

namespace platform {

// Which geometry a renderer draws: a built-in shape ("cube", "sphere", "cylinder", "plane",
// "quad") or the asset path of a glTF model (.gltf or .glb). Empty draws nothing.
struct MeshName {
    std::string name;

    bool isBuiltin() const;
    bool empty() const { return name.empty(); }
    bool operator==(const MeshName&) const = default;
};

// Level data writes the name as text; a path that is neither built in nor an existing
// glTF asset is reported when the scene loads.
template <>
struct FieldCodec<MeshName> {
    static std::string typeName() { return "mesh name"; }
    static void read(const Json& value, MeshName& out, FieldReadContext& context);
    static Json write(const MeshName& value, const FieldWriteContext&) { return value.name; }
};

// Draws `mesh` at the object's world pose (from its Transform) with one material. The
// component's enabled flag is the renderer's: a disabled renderer draws nothing.
//
// Material sharing works as level designers expect: sharedMaterial() is what is drawn,
// possibly shared with other renderers; material() makes this renderer's own copy on first
// use (and returns it from then on), so changes to it stay on this object.
class MeshRenderer : public Component {
public:
    MeshName mesh;
    bool castShadows = true;
    bool receiveShadows = true;

    // Null when no material is set: the renderer then draws plain white.
    const MaterialRef& sharedMaterial() const { return material_; }
    // Draws MATERIAL from now on, shared as given; a copy made by material() is dropped.
    void setSharedMaterial(MaterialRef material);
    // This renderer's own copy (a new white material if none was set), made on first call.
    const MaterialRef& material();
    bool hasOwnMaterial() const { return ownsMaterial_; }

    static void describe(Describer<MeshRenderer>& d);

private:
    MaterialRef material_;
    bool ownsMaterial_ = false;
};

} // namespace platform
