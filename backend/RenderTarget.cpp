/*
 * Owns one framebuffer with a colour and a combined depth-stencil renderbuffer, and reads the
 * picture back into memory. Create builds all three and drops them again on failure, ReadPixels
 * copies out what was drawn, and the destructor frees the names. All of this needs the same GL
 * context current.
 */
#include "backend/RenderTarget.h"

#include <algorithm>
#include <cstring>

namespace Backend {

RenderTarget::~RenderTarget() {
  Release();
}

void RenderTarget::Release() {
  if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
  if (_color) glDeleteRenderbuffers(1, &_color);
  if (_depth) glDeleteRenderbuffers(1, &_depth);
  // Zeroed names make a second Release harmless, as when the destructor follows a failed Create.
  _framebuffer = _color = _depth = 0;
}

bool RenderTarget::Create(int width, int height) {
  Release();
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return false;
  _width = width;
  _height = height;
  glGenFramebuffers(1, &_framebuffer);
  glGenRenderbuffers(1, &_color);
  glGenRenderbuffers(1, &_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, _color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, _depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) Release();
  return complete;
}

void RenderTarget::ReadPixels(std::vector<uint8_t>& rgba) const {
  const size_t row = static_cast<size_t>(_width) * 4;
  rgba.resize(row * static_cast<size_t>(_height));
  if (!_framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  // Rows are packed without padding, to match the row size computed above.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL reads bottom-up; image files go top-down.
  std::vector<uint8_t> swap(row);
  // Swaps rows from both ends towards the middle: with a height of 5, rows 0/4 and 1/3 change
  // places and row 2 stays.
  for (int y = 0; y < _height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = rgba.data() + static_cast<size_t>(_height - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

}  // namespace Backend
