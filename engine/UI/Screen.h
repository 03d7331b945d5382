#pragma once
// The screen the scene is shown on, in pixels (lower-left origin). One per scene
// (scene.System<Screen>()); the backend sets it from the window and on every resize, tests set it
// by hand. Headless runs start with a 1080 x 1920 portrait phone screen at 420 dpi.
#include "engine/Core/SceneSystem.h"
#include "engine/UI/Rect.h"

namespace Engine {

class Screen : public SceneSystem {
 public:
  explicit Screen(Scene& scene) : SceneSystem(scene) {}

  int Width() const { return _width; }
  int Height() const { return _height; }
  Vec2 Size() const { return {static_cast<float>(_width), static_cast<float>(_height)}; }
  // [Limits: >= 1 each; smaller values are taken as 1]
  void SetSize(int width, int height);

  float Dpi() const { return _dpi; }
  // [Limits: > 0; other values keep the last one]
  void SetDpi(float dpi);

  // The part of the screen free of notches and rounded corners. The whole screen until set; always
  // clipped to the screen (a rectangle wholly outside it gives the whole screen).
  Rect SafeArea() const;
  void SetSafeArea(Rect area);
  void ResetSafeArea() { _hasSafeArea = false; }

  // Goes up by one whenever the size or safe area changes (canvases re-lay out on it).
  unsigned Version() const { return _version; }

 private:
  int _width = 1080;
  int _height = 1920;
  float _dpi = 420.0f;
  Rect _safeArea;
  bool _hasSafeArea = false;
  unsigned _version = 0;
};

}  // namespace Engine
