#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <span>

#include "platform/render/gl/MeshData.h"

namespace platform::gfx::gl {

// A mesh in GPU buffers (position, normal, uv at locations 0, 1, 2). Owns its buffers.
class GpuMesh {
public:
    explicit GpuMesh(const MeshData& mesh);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void draw() const;
    std::uint32_t triangleCount() const { return indexCount_ / 3; }

private:
    GLuint vao_ = 0;
    GLuint buffers_[2] = {0, 0};
    std::uint32_t indexCount_ = 0;
};

// Vertices rebuilt every frame (trails, particles, UI). The layout is given once as
// (location, component count, byte offset) triples over a stride of `stride` bytes.
class DynamicMesh {
public:
    struct Attribute {
        GLuint location;
        GLint components;
        std::size_t offset;
    };
    DynamicMesh(std::size_t stride, std::span<const Attribute> attributes);
    ~DynamicMesh();
    DynamicMesh(const DynamicMesh&) = delete;
    DynamicMesh& operator=(const DynamicMesh&) = delete;

    // Uploads and draws triangles; `vertexBytes` holds whole vertices of the stride.
    void draw(std::span<const std::byte> vertexBytes, std::span<const std::uint32_t> indices);

private:
    GLuint vao_ = 0;
    GLuint buffers_[2] = {0, 0};
};

} // namespace platform::gfx::gl
