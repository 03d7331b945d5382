/*
 * Builds the camera matrices and gathers one frame's geometry into separate lists. Ribbons and
 * blob shadows are turned into vertices and quads as they are added, using the Camera and lighting
 * set at that moment, so both must be filled in before those calls. Clear() empties the lists but
 * leaves Camera and lighting as they were. SortTransparent() also reads Camera, and belongs after
 * the last AddTransparent().
 */
#include "backend/DrawList.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Backend {

using Engine::Vec3;

CameraView CameraView::LookAt(Vec3 position, Vec3 target, float fovDegrees, float aspect,
                              float nearPlane, float farPlane) {
  CameraView c;
  c.Position = position;
  Vec3 forward = target - position;
  // Written as a negated test so that a NaN length also falls back to +z, as does a target equal
  // to the position.
  if (!(glm::length(forward) > 1e-6f)) forward = {0.0f, 0.0f, 1.0f};
  c.Forward = glm::normalize(forward);
  // Straight down has no defined right; keep +x as right then.
  Vec3 right = glm::cross(c.Forward, Vec3(0.0f, 1.0f, 0.0f));
  right = glm::length(right) > 1e-6f ? glm::normalize(right) : Vec3(1.0f, 0.0f, 0.0f);
  c.Up = glm::normalize(glm::cross(right, c.Forward));
  // The game's convention puts +x on the right of a camera looking along +z (a left-handed
  // view); GL's view space is right-handed, so the view mirrors x and screen-right is -right.
  c.Right = -right;
  // Looking along +z, the cross product above gives right = -x, so lookAt alone would put +x on
  // the left. The mirror corrects that, and also reverses the winding of triangles on screen.
  c.View = glm::scale(Engine::Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) *
           glm::lookAt(position, position + c.Forward, c.Up);
  // 200 degrees becomes 179, while NaN or infinity becomes 60, since clamping would let NaN
  // through.
  const float fov = std::isfinite(fovDegrees) ? std::clamp(fovDegrees, 1.0f, 179.0f) : 60.0f;
  const float safeAspect = std::isfinite(aspect) && aspect > 1e-4f ? aspect : 1.0f;
  c.Projection = glm::perspective(glm::radians(fov), safeAspect, nearPlane, farPlane);
  return c;
}

void DrawList::Clear() {
  _meshes.clear();
  _transparent.clear();
  _floorQuads.clear();
  _billboards.clear();
  _shadows.clear();
  _ribbons.clear();
  _ui.clear();
}

void DrawList::AddMesh(MeshId mesh, const Engine::Mat4& model, Engine::Rgba color,
                       Surface surface) {
  _meshes.push_back({mesh, model, color, surface});
}

void DrawList::AddTransparent(MeshId mesh, const Engine::Mat4& model, Engine::Rgba color,
                              Surface surface) {
  _transparent.push_back({mesh, model, color, surface, 0.0f});
}

void DrawList::AddBlobShadow(Vec3 position, float radius, float strength) {
  if (!(radius > 0.0f) || !std::isfinite(radius)) return;
  WorldQuad q;
  q.Center = position;
  q.AxisX = {radius, 0.0f, 0.0f};
  q.AxisY = {0.0f, 0.0f, radius};
  // Blobs are darker than the tint on walls: they sit on the brightest surface, the floor.
  q.Color = {lighting.Shadow.R * 0.45f, lighting.Shadow.G * 0.45f, lighting.Shadow.B * 0.5f,
             lighting.BlobShadowAlpha * std::clamp(strength, 0.0f, 1.0f)};
  q.Shape = QuadShape::SoftDisc;
  _shadows.push_back(q);
}

void DrawList::AddRibbon(const Vec3* points, const float* widths, const Engine::Rgba* colors,
                         size_t count) {
  if (count < 2 || !points || !widths || !colors) return;
  // Half-width offset at point i, square to both the ribbon and the line to the eye. The end
  // points use their single neighbour for the direction. Where the two lines are parallel or
  // points coincide, the offset is zero and the ribbon pinches instead of dividing by zero.
  auto side = [&](size_t i) {
    const Vec3 a = points[i == 0 ? 0 : i - 1];
    const Vec3 b = points[i + 1 < count ? i + 1 : count - 1];
    Vec3 along = b - a;
    Vec3 toEye = Camera.Position - points[i];
    Vec3 s = glm::cross(along, toEye);
    const float len = glm::length(s);
    return len > 1e-6f ? s / len * (0.5f * widths[i]) : Vec3(0.0f);
  };
  Vec3 prevSide = side(0);
  for (size_t i = 1; i < count; ++i) {
    const Vec3 curSide = side(i);
    const Vec3 a0 = points[i - 1] - prevSide, a1 = points[i - 1] + prevSide;
    const Vec3 b0 = points[i] - curSide, b1 = points[i] + curSide;
    const Engine::Rgba ca = colors[i - 1], cb = colors[i];
    // Two triangles per segment, so 4 points give 18 vertices.
    _ribbons.push_back({a0, ca});
    _ribbons.push_back({b0, cb});
    _ribbons.push_back({b1, cb});
    _ribbons.push_back({a0, ca});
    _ribbons.push_back({b1, cb});
    _ribbons.push_back({a1, ca});
    // Neighbouring segments share this edge, which leaves no gap at bends.
    prevSide = curSide;
  }
}

void DrawList::SortTransparent() {
  for (TransparentMesh& t : _transparent) {
    // The fourth column is the model's translation, so a mesh is ordered by its origin, not its
    // nearest face.
    const Vec3 centre(t.Model[3]);
    t.SortDepth = glm::dot(centre - Camera.Position, Camera.Forward);
  }
  std::stable_sort(
      _transparent.begin(), _transparent.end(),
      [](const TransparentMesh& a, const TransparentMesh& b) { return a.SortDepth > b.SortDepth; });
}

}  // namespace Backend
