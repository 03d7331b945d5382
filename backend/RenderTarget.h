#pragma once
// An offscreen framebuffer of an exact size (colour and depth), for screenshots that must not
// depend on the window or on a display. Needs a current GL context.
#include <cstdint>
#include <vector>

#include "backend/GlApi.h"

namespace Backend {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // [Limits: 1..8192 each] False when the driver refuses the combination.
  bool Create(int width, int height);
  GLuint Framebuffer() const { return _framebuffer; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  // RGBA8 rows from the top of the picture down, ready for an image file.
  void ReadPixels(std::vector<uint8_t>& rgba) const;

 private:
  void Release();
  GLuint _framebuffer = 0;
  GLuint _color = 0;
  GLuint _depth = 0;
  int _width = 0;
  int _height = 0;
};

}  // namespace Backend
