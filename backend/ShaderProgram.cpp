/*
 * Turns a vertex and fragment source pair into a linked GL program and owns its handle. Build
 * compiles both stages, links them and stores the handle only once linking succeeds, so a failed
 * Build leaves it at 0. Uniform looks a name up in this program, while the static Set overloads
 * write to whichever program is current, so Use has to come before them.
 */
#include "backend/ShaderProgram.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace Backend {

namespace {

GLuint Compile(GLenum stage, std::string_view body, std::string& error) {
  const std::string text = ShaderSources::WithHeader(body);
  // `ptr` points into `text`, which must therefore live until glShaderSource has copied it; the
  // null length array makes GL read up to the terminator.
  const char* ptr = text.c_str();
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &ptr, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so log.data() is a valid empty string when the driver reports no
    // log.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error =
        std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
  Release();
}

void ShaderProgram::Release() {
  if (_program) glDeleteProgram(_program);
  // Zeroed so that a later Release, from Build or the destructor, does not delete the same handle
  // twice.
  _program = 0;
}

bool ShaderProgram::Build(const ShaderSource& source, std::string& error) {
  Release();
  GLuint vs = Compile(GL_VERTEX_SHADER, source.Vertex, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, source.Fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The shaders are still attached, so this only marks them; GL frees them together with the
  // program, on success and on failure alike.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(program);
    return false;
  }
  _program = program;
  return true;
}

void ShaderProgram::Use() const {
  glUseProgram(_program);
}

GLint ShaderProgram::Uniform(const char* name) const {
  return glGetUniformLocation(_program, name);
}

void ShaderProgram::Set(GLint location, const Engine::Mat4& value) {
  glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::Set(GLint location, Engine::Vec3 value) {
  glUniform3f(location, value.x, value.y, value.z);
}
void ShaderProgram::Set(GLint location, Engine::Vec2 value) {
  glUniform2f(location, value.x, value.y);
}
// Three channels are sent, to match vec3 uniforms such as u_lightColor.
void ShaderProgram::Set(GLint location, Engine::Rgba rgb) {
  glUniform3f(location, rgb.R, rgb.G, rgb.B);
}
void ShaderProgram::Set(GLint location, float value) {
  glUniform1f(location, value);
}

void ShaderProgram::Set(GLint location, int value) {
  glUniform1i(location, value);
}

}  // namespace Backend
