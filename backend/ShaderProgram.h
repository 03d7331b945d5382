#pragma once
// A linked GL program. Needs a current GL context for every call, including destruction.
#include <string>

#include "backend/GlApi.h"
#include "backend/ShaderSources.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Backend {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles and links; on failure returns false and `error` holds the driver's log with the
  // stage named. The previous program, if any, is released first.
  bool Build(const ShaderSource& source, std::string& error);
  void Use() const;
  GLint Uniform(const char* name) const;
  GLuint Id() const { return _program; }

  static void Set(GLint location, const Engine::Mat4& value);
  static void Set(GLint location, Engine::Vec3 value);
  static void Set(GLint location, Engine::Vec2 value);
  static void Set(GLint location, Engine::Rgba rgb);
  static void Set(GLint location, int value);
  static void Set(GLint location, float value);

 private:
  void Release();
  GLuint _program = 0;
};

}  // namespace Backend
