/*
 * Uploads triangle meshes to OpenGL and draws them, with a vertex array object recording the
 * attribute layout and index buffer so that drawing needs little setup. One class fills its
 * buffers once at construction; the other fixes just the layout then and receives its data at draw
 * time. Both need a current GL context for their whole life, destruction included, and leave their
 * vertex array bound after drawing.
 */
#include "platform/render/gl/GpuMesh.h"

#include <cstddef>

namespace platform::gfx::gl {

GpuMesh::GpuMesh(const MeshData& mesh) : indexCount_(static_cast<std::uint32_t>(mesh.indices.size())) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(2, buffers_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(), GL_STATIC_DRAW);
    // The pointer calls capture the buffer bound to GL_ARRAY_BUFFER, so they must follow that
    // bind.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    // Unbinding the vertex array first keeps later index buffer binds from replacing the one
    // recorded here.
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteBuffers(2, buffers_);
    glDeleteVertexArrays(1, &vao_);
}

void GpuMesh::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount_), GL_UNSIGNED_INT, nullptr);
}

DynamicMesh::DynamicMesh(std::size_t stride, std::span<const Attribute> attributes) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(2, buffers_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    // No storage exists yet. The pointers record the buffer's name and offsets, so they stay valid
    // when draw() gives that buffer new storage.
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(a.offset));
    }
    glBindVertexArray(0);
}

DynamicMesh::~DynamicMesh() {
    glDeleteBuffers(2, buffers_);
    glDeleteVertexArrays(1, &vao_);
}

void DynamicMesh::draw(std::span<const std::byte> vertexBytes, std::span<const std::uint32_t> indices) {
    if (indices.empty()) {
        return;
    }
    // Must precede the index upload: the GL_ELEMENT_ARRAY_BUFFER binding belongs to the vertex
    // array, while GL_ARRAY_BUFFER does not and is bound by hand.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    // Fresh storage each time, so the driver need not wait for last frame's draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes.size()), vertexBytes.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

} // namespace platform::gfx::gl
