/*
 * Turns a glTF file into a single mesh by walking the node tree from the scene's roots. Each node
 * multiplies its local transform onto its parent's, its triangle primitives are decoded through
 * accessors into a temporary part, and that part is appended with the accumulated matrix.
 * Everything stays in glTF's own frame until the walk is over; the mirror into the world's
 * handedness is a last pass over all vertices. A broken primitive is dropped alone, while a file
 * that fails to load or yields no indices fails the whole call.
 */
#include "platform/render/gl/GltfLoader.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace platform::gfx::gl {

namespace {

// A full matrix wins over separate translation, rotation and scale. Both glTF and glm store
// columns first, so the 16 values copy straight across, with the translation in elements 12 to 14.
glm::mat4 nodeTransform(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) {
            glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        }
        return m;
    }
    // Each step multiplies on the right, so a vertex is scaled first, then rotated, then moved:
    // with scale 2 and translation 5 along x, a point at x = 1 lands at 7. Swapping the steps
    // would scale the translation too. Absent parts count as identity.
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3) {
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    }
    if (node.rotation.size() == 4) {
        // glTF stores quaternions as x, y, z, w, but glm's constructor takes w first, hence
        // element 3 in front.
        m *= glm::mat4_cast(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    }
    if (node.scale.size() == 3) {
        m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    }
    return m;
}

// Reads accessor element `index` as `count` floats; false when the accessor is not floats.
bool readFloats(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::size_t index, int count, float* out) {
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || accessor.bufferView < 0) {
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    const tinygltf::Buffer& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
    // A stride of zero means tightly packed elements. For three floats that is 12 bytes, so
    // element 2 starts 24 bytes after the two offsets and the buffer must reach at least 36 bytes
    // past them.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : sizeof(float) * static_cast<std::size_t>(count);
    const std::size_t at = view.byteOffset + accessor.byteOffset + stride * index;
    if (at + sizeof(float) * static_cast<std::size_t>(count) > buffer.data.size()) {
        return false;
    }
    std::memcpy(out, buffer.data.data() + at, sizeof(float) * static_cast<std::size_t>(count));
    return true;
}

// Widens one index of 8, 16 or 32 bits to 32. Other component types that have a size, such as
// floats, get past the size check and are refused by the switch.
bool readIndex(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::size_t index, std::uint32_t& out) {
    if (accessor.bufferView < 0) {
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    const tinygltf::Buffer& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    if (size <= 0) {
        return false;
    }
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : static_cast<std::size_t>(size);
    const std::size_t at = view.byteOffset + accessor.byteOffset + stride * index;
    if (at + static_cast<std::size_t>(size) > buffer.data.size()) {
        return false;
    }
    const unsigned char* p = buffer.data.data() + at;
    switch (accessor.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out = p[0]; return true;
    // Copied through memcpy because the byte offset comes from the file and need not be aligned
    // for the type.
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { std::uint16_t v; std::memcpy(&v, p, 2); out = v; return true; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out, p, 4); return true;
    default: return false;
    }
}

// Null both when the primitive lacks the attribute and when its accessor number is out of range,
// so callers treat the two alike.
const tinygltf::Accessor* attribute(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const char* name) {
    const auto it = primitive.attributes.find(name);
    if (it == primitive.attributes.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= model.accessors.size()) {
        return nullptr;
    }
    return &model.accessors[static_cast<std::size_t>(it->second)];
}

// One primitive in glTF's own frame; false when its data is broken.
bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, MeshData& out) {
    const tinygltf::Accessor* positions = attribute(model, primitive, "POSITION");
    // Positions are the one attribute a primitive cannot do without; normals and texture
    // coordinates have fallbacks below.
    if (positions == nullptr || positions->type != TINYGLTF_TYPE_VEC3) {
        return false;
    }
    const tinygltf::Accessor* normals = attribute(model, primitive, "NORMAL");
    const tinygltf::Accessor* uvs = attribute(model, primitive, "TEXCOORD_0");
    out.vertices.resize(positions->count);
    for (std::size_t i = 0; i < positions->count; ++i) {
        Vertex& v = out.vertices[i];
        if (!readFloats(model, *positions, i, 3, &v.position.x)) {
            return false;
        }
        if (normals == nullptr || !readFloats(model, *normals, i, 3, &v.normal.x)) {
            v.normal = glm::vec3(0.0f);
        }
        // Coordinates not stored as floats are refused by readFloats and become zero as well. The
        // flip below still runs, so such a vertex ends at (0, 1).
        if (uvs == nullptr || !readFloats(model, *uvs, i, 2, &v.uv.x)) {
            v.uv = glm::vec2(0.0f);
        }
        v.uv.y = 1.0f - v.uv.y;  // glTF's v runs down the image, ours up
    }
    if (primitive.indices >= 0) {
        const tinygltf::Accessor& indices = model.accessors[static_cast<std::size_t>(primitive.indices)];
        out.indices.resize(indices.count);
        for (std::size_t i = 0; i < indices.count; ++i) {
            // The range check has to come before the normal pass below, which subscripts the
            // vertices with these indices unchecked.
            if (!readIndex(model, indices, i, out.indices[i]) || out.indices[i] >= out.vertices.size()) {
                return false;
            }
        }
    } else {
        // Without an index list, each run of three vertices is a triangle, so the indices simply
        // count up.
        for (std::uint32_t i = 0; i < out.vertices.size(); ++i) {
            out.indices.push_back(i);
        }
    }
    // Integer division drops an incomplete last triangle: 8 indices become 6. The normal loop
    // reads three at a time and relies on this.
    out.indices.resize(out.indices.size() / 3 * 3);
    if (normals == nullptr) {
        // Right-handed counter-clockwise winding: the edge cross product points outwards.
        for (std::size_t i = 0; i < out.indices.size(); i += 3) {
            Vertex& a = out.vertices[out.indices[i]];
            Vertex& b = out.vertices[out.indices[i + 1]];
            Vertex& c = out.vertices[out.indices[i + 2]];
            // The cross product is left unnormalised, so its length is twice the triangle's area
            // and larger triangles weigh more in a shared vertex's sum. Corners (0,0,0), (1,0,0),
            // (0,1,0) give (0,0,1).
            const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            a.normal += n;
            b.normal += n;
            c.normal += n;
        }
        for (Vertex& v : out.vertices) {
            const float length = glm::length(v.normal);
            // The sum is zero for a vertex that no triangle uses, or whose triangles are
            // degenerate or cancel out. It gets the up vector instead of a division by zero.
            v.normal = length > 0.0f ? v.normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }
    return true;
}

// Adds a node's mesh and then its children, passing the accumulated matrix down. The depth limit
// ends the recursion even if the file's nodes refer back to each other; a node number outside the
// model is skipped.
void addNode(const tinygltf::Model& model, int nodeIndex, const glm::mat4& parent, MeshData& out, int depth) {
    if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size() || depth > 64) {
        return;
    }
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
    const glm::mat4 world = parent * nodeTransform(node);
    if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size()) {
        for (const tinygltf::Primitive& primitive : model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
            MeshData part;
            // A fresh part for each primitive means that one failing halfway leaves nothing behind
            // in the result. Modes other than plain triangles are skipped.
            if (primitive.mode == TINYGLTF_MODE_TRIANGLES && readPrimitive(model, primitive, part)) {
                out.append(part, world);
            }
        }
    }
    for (int child : node.children) {
        addNode(model, child, world, out, depth + 1);
    }
}

} // namespace

std::optional<MeshData> loadGltfMesh(const std::string& path, std::string& error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string warning;
    const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    const bool loaded = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                               : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    if (!loaded) {
        // The caller is promised a reason, so a generic one fills in when the loader gave none.
        if (error.empty()) {
            error = "unreadable glTF";
        }
        return std::nullopt;
    }
    MeshData mesh;
    std::vector<int> roots;
    if (!model.scenes.empty()) {
        // A negative default scene means the file names none, so the first is taken. A number past
        // the end is clamped to the last scene.
        const std::size_t scene = model.defaultScene >= 0 ? static_cast<std::size_t>(model.defaultScene) : 0;
        roots = model.scenes[std::min(scene, model.scenes.size() - 1)].nodes;
    } else {
        for (int i = 0; i < static_cast<int>(model.nodes.size()); ++i) {
            roots.push_back(i);
        }
    }
    for (int root : roots) {
        addNode(model, root, glm::mat4(1.0f), mesh, 0);
    }
    // The mirror alone turns right-handed front faces into left-handed ones: the winding
    // stays as it is.
    for (Vertex& v : mesh.vertices) {
        // Mirroring waits until the node transforms are applied, since those are expressed in
        // glTF's frame: a vertex they put at x = 2 ends at -2. The normal is mirrored too, to stay
        // perpendicular to the surface.
        v.position.x = -v.position.x;
        v.normal.x = -v.normal.x;
    }
    // Also reached when every primitive was skipped or broken.
    if (mesh.indices.empty()) {
        error = "no triangles";
        return std::nullopt;
    }
    return mesh;
}

} // namespace platform::gfx::gl
