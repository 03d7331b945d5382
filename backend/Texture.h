#pragma once
// A 2D GL texture: RGBA8 pictures (interface sprites, floor sprites) or a one-channel coverage map
// (the glyph atlas). Needs a current GL context.
#include <cstdint>
#include <string>

#include "backend/GlApi.h"

namespace Backend {

class Texture {
 public:
  enum class Format { Rgba8, R8 };

  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // [Limits: width, height >= 1; `pixels` rows bottom-up as GL reads them, or null for empty]
  void Create(int width, int height, Format format, const void* pixels, bool smooth = true);
  // A PNG/JPEG/... through stb_image. False (and `error` set) when missing or unreadable.
  bool LoadFile(const std::string& path, std::string& error);

  GLuint Id() const { return _id; }
  int Width() const { return _width; }
  int Height() const { return _height; }

 private:
  GLuint _id = 0;
  int _width = 0;
  int _height = 0;
};

}  // namespace Backend
