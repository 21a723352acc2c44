/*
 * Checks mesh names from level data and manages which material a renderer draws. A renderer starts
 * out pointing at a material that others may share; asking for its own swaps that pointer for a
 * private copy, and `ownsMaterial_` records which of the two it holds.
 */
#include "platform/scene3d/MeshRenderer.h"

#include <array>

#include "platform/core/Asset.h"
#include "platform/core/Registration.h"

namespace platform {

namespace {

constexpr std::array<std::string_view, 5> kBuiltinMeshes{"cube", "sphere", "cylinder", "plane", "quad"};

const RegisterComponent<MeshRenderer> registration{"MeshRenderer"};

} // namespace

bool MeshName::isBuiltin() const {
    for (auto builtin : kBuiltinMeshes) {
        if (name == builtin) {
            return true;
        }
    }
    return false;
}

// Each failed check reports an error and leaves `out` unchanged. Built-in names are tried first,
// since they have no extension and would fail the model check. The extension test is
// case-sensitive: "rock.glb" passes on to the path checks, "rock.GLB" does not.
void FieldCodec<MeshName>::read(const Json& value, MeshName& out, FieldReadContext& context) {
    if (!value.is_string()) {
        context.error("expected a mesh name (text), got " + jsonTypeName(value));
        return;
    }
    MeshName candidate{value.get<std::string>()};
    if (candidate.empty() || candidate.isBuiltin()) {
        out = std::move(candidate);
        return;
    }
    const std::filesystem::path path(candidate.name);
    if (path.extension() != ".gltf" && path.extension() != ".glb") {
        context.error("'" + shortText(candidate.name) + "' is neither a built-in mesh nor a .gltf or .glb model");
        return;
    }
    if (const std::string problem = AssetPaths::pathProblem(candidate.name); !problem.empty()) {
        context.error("model path '" + shortText(candidate.name) + "' " + problem);
        return;
    }
    if (!AssetPaths::resolve(candidate.name)) {
        context.error("model not found: '" + shortText(candidate.name) + "'");
        return;
    }
    out = std::move(candidate);
}

// Clearing the flag makes the next material() call copy again, so the material given here is not
// changed through it.
void MeshRenderer::setSharedMaterial(MaterialRef material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
}

// The copy is made even if no other renderer holds the material. The result refers to the member
// itself, so a reference kept by the caller shows a later setSharedMaterial(); copy the pointer to
// hold on to this one.
const MaterialRef& MeshRenderer::material() {
    if (!ownsMaterial_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return material_;
}

void MeshRenderer::describe(Describer<MeshRenderer>& d) {
    d.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material_)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
}

} // namespace platform
