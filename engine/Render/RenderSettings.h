#pragma once
// Scene-wide look: sky, sun, ambient light, shadow colour and fog. One per scene
// (scene.System<RenderSettings>()); it keeps its values across reloads, so the scene builder sets
// what a level needs.
#include "engine/Core/SceneSystem.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"
#include "engine/Render/Material.h"

namespace Engine {

class RenderSettings : public SceneSystem {
 public:
  explicit RenderSettings(Scene& scene);

  // Drawn behind everything; a Sky material gives the gradient. Null clears to the camera's
  // clear colour.
  const MaterialPtr& SkyMaterial() const { return _sky; }
  void SetSkyMaterial(MaterialPtr material) { _sky = std::move(material); }

  // Colour that shadowed floor and walls are tinted towards.
  Rgba ShadowColor() const { return _shadowColor; }
  void SetShadowColor(Rgba color) { _shadowColor = color; }
  Rgba AmbientColor() const { return _ambientColor; }
  void SetAmbientColor(Rgba color) { _ambientColor = color; }

  // World direction the sunlight travels (from the sun towards the ground); normalised on set, a
  // zero vector is refused.
  Vec3 LightDirection() const { return _lightDirection; }
  void SetLightDirection(Vec3 direction);
  Rgba LightColor() const { return _lightColor; }
  void SetLightColor(Rgba color) { _lightColor = color; }
  float LightIntensity() const { return _lightIntensity; }
  void SetLightIntensity(float intensity) { _lightIntensity = intensity; }
  bool Shadows() const { return _shadows; }
  void SetShadows(bool on) { _shadows = on; }

  // Linear fog between FogStart and FogEnd metres from the camera.
  bool Fog() const { return _fog; }
  void SetFog(bool on) { _fog = on; }
  Rgba FogColor() const { return _fogColor; }
  void SetFogColor(Rgba color) { _fogColor = color; }
  float FogStart() const { return _fogStart; }
  float FogEnd() const { return _fogEnd; }
  void SetFogRange(float start, float end);

 private:
  MaterialPtr _sky;
  Rgba _shadowColor{0.55f, 0.55f, 0.65f, 1.0f};
  Rgba _ambientColor{0.55f, 0.55f, 0.6f, 1.0f};
  Vec3 _lightDirection;
  Rgba _lightColor{1.0f, 0.97f, 0.92f, 1.0f};
  float _lightIntensity = 1.0f;
  bool _shadows = true;
  bool _fog = false;
  Rgba _fogColor{0.85f, 0.9f, 1.0f, 1.0f};
  float _fogStart = 40.0f;
  float _fogEnd = 120.0f;
};

}  // namespace Engine
