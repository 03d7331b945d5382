#pragma once
// Surface description that the backend turns into shader state. Materials are shared through
// MaterialPtr; a renderer that tints its own object copies the shared one first (see
// Renderer::GetMaterial), so changing a shared material changes every renderer that uses it.
#include <memory>
#include <string>

#include "engine/Math/Rgba.h"

namespace Engine {

enum class ShaderKind {
  Lit,          // flat-shaded by the sun and ambient, casts and receives shadows
  Unlit,        // colour as given
  Transparent,  // unlit, alpha-blended, drawn after opaque things, back to front
  Additive,     // unlit, added onto what is behind (sparkles, glows)
  Sky,          // vertical gradient of SkyTop, SkyHorizon, SkyBottom behind everything
};

class Material {
 public:
  Material() = default;
  explicit Material(std::string name, ShaderKind shader = ShaderKind::Lit, Rgba color = {})
      : _name(std::move(name)), _shader(shader), _color(color) {}

  // A copy named "<name> (Instance)".
  std::shared_ptr<Material> Clone() const;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  ShaderKind Shader() const { return _shader; }
  void SetShader(ShaderKind shader) { _shader = shader; }

  // Main colour; alpha is opacity for Transparent and Additive.
  Rgba Color() const { return _color; }
  void SetColor(Rgba color) { _color = color; }
  float Alpha() const { return _color.A; }
  void SetAlpha(float alpha) { _color.A = alpha; }

  // Light the surface gives off by itself, added after lighting. Black by default.
  Rgba Emission() const { return _emission; }
  void SetEmission(Rgba emission) { _emission = emission; }

  // Name of a picture the content ships (without extension); empty for none. Multiplied by Color.
  const std::string& Texture() const { return _texture; }
  void SetTexture(std::string name) { _texture = std::move(name); }

  // Sky gradient, used by ShaderKind::Sky.
  Rgba SkyTop() const { return _skyTop; }
  Rgba SkyHorizon() const { return _skyHorizon; }
  Rgba SkyBottom() const { return _skyBottom; }
  void SetSkyColors(Rgba top, Rgba horizon, Rgba bottom);

 private:
  std::string _name;
  ShaderKind _shader = ShaderKind::Lit;
  Rgba _color{1.0f, 1.0f, 1.0f, 1.0f};
  Rgba _emission{0.0f, 0.0f, 0.0f, 1.0f};
  std::string _texture;
  Rgba _skyTop{0.45f, 0.70f, 1.0f, 1.0f};
  Rgba _skyHorizon{0.85f, 0.92f, 1.0f, 1.0f};
  Rgba _skyBottom{0.95f, 0.95f, 0.95f, 1.0f};
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace Engine
