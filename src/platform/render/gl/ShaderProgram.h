#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::gfx::gl {

// Desktop GL 3.3 core or GLES 3.0: the sources are shared, only the preamble differs.
enum class ShaderDialect { Gl33, Gles30 };

std::string withPreamble(ShaderDialect dialect, std::string_view body);

// A linked program. Invalid (id 0) with the compiler's log in `error()` when a stage fails.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(ShaderDialect dialect, std::string_view vertex, std::string_view fragment);
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool valid() const { return id_ != 0; }
    const std::string& error() const { return error_; }
    void use() const;

    void set(const char* name, int value);
    void set(const char* name, float value);
    void set(const char* name, const glm::vec2& value);
    void set(const char* name, const glm::vec3& value);
    void set(const char* name, const glm::vec4& value);
    void set(const char* name, const glm::mat3& value);
    void set(const char* name, const glm::mat4& value);
    void setArray(const char* name, const glm::vec4* values, int count);

private:
    GLint location(const char* name);

    GLuint id_ = 0;
    std::string error_;
    std::unordered_map<std::string, GLint> locations_;
};

} // namespace platform::gfx::gl
