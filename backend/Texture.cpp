/*
 * Wraps one GL texture: LoadFile decodes a picture and hands it to Create, which uploads it and
 * leaves no texture bound.
 */
#include "backend/Texture.h"

#include <stb_image.h>

#include <algorithm>

namespace Backend {

Texture::~Texture() {
  if (_id) glDeleteTextures(1, &_id);
}

void Texture::Create(int width, int height, Format format, const void* pixels, bool smooth) {
  // An existing id is reused, so creating again replaces the picture for whoever holds that id.
  if (!_id) glGenTextures(1, &_id);
  _width = std::max(width, 1);
  _height = std::max(height, 1);
  glBindTexture(GL_TEXTURE_2D, _id);
  // Rows are tightly packed; at GL's default alignment of 4, a 5-pixel R8 row would be read as 8
  // bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (format == Format::R8)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, _width, _height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool Texture::LoadFile(const std::string& path, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // Gives the bottom-up rows Create expects; the setting is global to stb_image and stays on for
  // later loads.
  stbi_set_flip_vertically_on_load(1);
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = path + ": " + (reason ? reason : "cannot be read");
    return false;
  }
  Create(w, h, Format::Rgba8, pixels);
  stbi_image_free(pixels);
  return true;
}

}  // namespace Backend
