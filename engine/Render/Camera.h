#pragma once
// A perspective camera at its object's position looking along the object's forward (+z).
// Screen coordinates are pixels with the origin at the lower-left corner of the viewport.
//
// View space follows the GL habit: the camera's right is +x, its up +y and it looks down -z, so
// ViewMatrix() is a mirror of the object's inverse world matrix. Combined with the mesh winding
// (clockwise on screen faces the viewer, see Mesh), the backend culls with clockwise front faces.
#include <cstddef>
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Engine {

enum class CameraClear {
  Sky,    // the scene's sky material, or the clear colour when there is none
  Color,  // the clear colour
};

struct CameraRay {
  Vec3 Origin;
  Vec3 Direction;  // unit length
};

class Camera : public Component {
 public:
  // Vertical field of view in degrees. [Limits: 1..179] Default 60.
  float FieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float degrees);
  // Degrees the view spans across at the least: a viewport narrower than that at FieldOfView
  // (a portrait phone) widens its vertical angle until it does, so a tall window sees as much
  // to the sides as a square one. [Limits: 0 (off, the default)..179]
  float MinHorizontalFieldOfView() const { return _minHorizontalFieldOfView; }
  void SetMinHorizontalFieldOfView(float degrees);
  // The vertical angle a viewport of that size is drawn with, in degrees.
  float VerticalFieldOfView(Vec2 viewportPixels) const;
  // Metres. [Limits: 0 < near < far] Defaults 0.3 and 1000.
  float NearClip() const { return _near; }
  float FarClip() const { return _far; }
  void SetClipPlanes(float nearClip, float farClip);
  Rgba ClearColor() const { return _clearColor; }
  void SetClearColor(Rgba color) { _clearColor = color; }
  CameraClear ClearMode() const { return _clearMode; }
  void SetClearMode(CameraClear mode) { _clearMode = mode; }

  // GL-style clip space (depth -1..1). Viewports with a zero or non-finite side are taken as 1x1.
  // The last one made is kept until the viewport or a lens setting changes (main thread only).
  Mat4 ProjectionMatrix(Vec2 viewportPixels) const;
  Mat4 ViewMatrix() const;
  Mat4 ViewProjectionMatrix(Vec2 viewportPixels) const;

  // x, y in pixels; z is the distance in front of the camera along its forward (negative when
  // behind it, where x and y mean nothing).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 viewportPixels) const;
  // The ray from the camera through a screen point.
  CameraRay ScreenPointToRay(Vec2 screen, Vec2 viewportPixels) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderRegistry;
  struct ProjectionKey {
    Vec2 Viewport;
    float FieldOfView, MinHorizontalFieldOfView, NearClip, FarClip;
    bool operator==(const ProjectionKey&) const = default;
  };
  mutable ProjectionKey _projectionKey{};
  mutable Mat4 _projection{1.0f};
  mutable bool _projectionValid = false;
  mutable Mat4 _viewOfProduct{1.0f};
  mutable Mat4 _projectionOfProduct{1.0f};
  mutable Mat4 _viewProjection{1.0f};
  mutable bool _viewProjectionValid = false;
  // What WorldToScreenPoint last worked from: the pose stamp and lens of the product above.
  mutable uint32_t _screenPose = 0;
  mutable ProjectionKey _screenKey{};
  mutable Vec3 _screenForward{0.0f, 0.0f, 1.0f};
  mutable Vec3 _screenEye{0.0f};
  mutable bool _screenValid = false;
  float _fieldOfView = 60.0f;
  float _minHorizontalFieldOfView = 0.0f;
  float _near = 0.3f;
  float _far = 1000.0f;
  Rgba _clearColor{0.6f, 0.8f, 1.0f, 1.0f};
  CameraClear _clearMode = CameraClear::Sky;
  size_t _registryIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
