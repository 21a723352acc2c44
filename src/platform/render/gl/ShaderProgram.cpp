/*
 * Compiles and links a vertex and fragment shader pair, owns the resulting program and sets its
 * uniforms by name. Construction does not throw on a shader error: it leaves the id at 0 and keeps
 * the log. The setters write to whichever program is current, so use() must come before them.
 */
#include "platform/render/gl/ShaderProgram.h"

#include <glm/gtc/type_ptr.hpp>

#include <utility>

namespace platform::gfx::gl {

// GLSL wants #version ahead of any code, so bodies must not carry their own. The ES branch adds
// precisions because ES fragment shaders have no default for float or for shadow samplers.
std::string withPreamble(ShaderDialect dialect, std::string_view body) {
    std::string source = dialect == ShaderDialect::Gl33
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    source += body;
    return source;
}

namespace {

GLuint compile(GLenum stage, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A reported length of 0 still gets one character of room.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
    glDeleteShader(shader);
    return 0;
}

} // namespace

ShaderProgram::ShaderProgram(ShaderDialect dialect, std::string_view vertex, std::string_view fragment) {
    const GLuint vs = compile(GL_VERTEX_SHADER, withPreamble(dialect, vertex), error_);
    // A failed vertex stage skips this one, so error_ keeps the vertex log.
    const GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, withPreamble(dialect, fragment), error_) : 0;
    if (vs == 0 || fs == 0) {
        // Frees the vertex shader when just the fragment stage failed; deleting 0 does nothing.
        glDeleteShader(vs);
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are merely marked here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error_ = "link: " + log;
        glDeleteProgram(program);
        return;
    }
    id_ = program;
}

ShaderProgram::~ShaderProgram() {
    if (id_ != 0) {
        glDeleteProgram(id_);
    }
}

// Zeroing the source's id stops its destructor from deleting the program now owned here. The
// cached locations move too, as they are valid for that program alone.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), error_(std::move(other.error_)), locations_(std::move(other.locations_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        if (id_ != 0) {
            glDeleteProgram(id_);
        }
        id_ = std::exchange(other.id_, 0);
        error_ = std::move(other.error_);
        locations_ = std::move(other.locations_);
    }
    return *this;
}

void ShaderProgram::use() const { glUseProgram(id_); }

// Caches misses too: an unknown or optimised-out name gives -1, which glUniform calls ignore
// silently, so a misspelt name raises no error.
GLint ShaderProgram::location(const char* name) {
    const auto it = locations_.find(name);
    if (it != locations_.end()) {
        return it->second;
    }
    const GLint at = glGetUniformLocation(id_, name);
    locations_.emplace(name, at);
    return at;
}

void ShaderProgram::set(const char* name, int value) { glUniform1i(location(name), value); }
void ShaderProgram::set(const char* name, float value) { glUniform1f(location(name), value); }
void ShaderProgram::set(const char* name, const glm::vec2& v) { glUniform2fv(location(name), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* name, const glm::vec3& v) { glUniform3fv(location(name), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* name, const glm::vec4& v) { glUniform4fv(location(name), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* name, const glm::mat3& m) { glUniformMatrix3fv(location(name), 1, GL_FALSE, glm::value_ptr(m)); }
void ShaderProgram::set(const char* name, const glm::mat4& m) { glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(m)); }
// An array's plain name resolves to its first element, and `count` vectors are read contiguously
// from `values`, which must not be null.
void ShaderProgram::setArray(const char* name, const glm::vec4* values, int count) {
    glUniform4fv(location(name), count, glm::value_ptr(*values));
}

} // namespace platform::gfx::gl
