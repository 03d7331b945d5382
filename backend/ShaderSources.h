#pragma once
// GLSL of every program, written in the subset shared by GLSL 3.30 core and GLSL ES 3.00; the
// version line and the precision defaults are prepended at run time for the API being built.
#include <string>
#include <string_view>

namespace Backend {

struct ShaderSource {
  std::string_view Vertex;
  std::string_view Fragment;
};

class ShaderSources {
 public:
  static const ShaderSource& Lit();
  static const ShaderSource& Quad();
  static const ShaderSource& Ribbon();
  static const ShaderSource& Sky();
  static const ShaderSource& Ui();

  // "#version 330 core" or "#version 300 es" plus precision, then `body`.
  static std::string WithHeader(std::string_view body);
};

}  // namespace Backend
