/*
 * Maps a screen point into a rectangle's own units by inverting the x/y part of its world matrix,
 * then tests it against the rectangle around its pivot.
 */
#include "engine/UI/RectTransformUtility.h"

#include <cmath>

#include "engine/Core/Transform.h"
#include "engine/UI/RectTransform.h"

namespace Engine {

namespace {
bool LocalPointInLaidOutRectangle(const RectTransform& rect, Vec2 screen, Vec2& local) {
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return false;
  // An overlay looks straight down the z axis, so only the x/y part of the matrix matters:
  // solve screen = M * (u, v, 0) for (u, v).
  const Mat4& m = rect.GetTransform().LocalToWorldMatrix();
  // The first index is the column: screen.x = a * u + b * v + m[3][0], and screen.y = c * u + d *
  // v + m[3][1].
  const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  const float det = a * d - b * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  const float px = screen.x - m[3][0];
  const float py = screen.y - m[3][1];
  // At scale 2 with no rotation and an offset of (100, 50), the point (140, 60) gives px 40, py 10
  // and det 4, hence (20, 5).
  const Vec2 result{(d * px - b * py) / det, (a * py - c * px) / det};
  if (!std::isfinite(result.x) || !std::isfinite(result.y)) return false;
  local = result;
  return true;
}
}  // namespace

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vec2 screen, Vec2& local) {
  // Tested before Sync, so a point that is not finite leaves the layout as it was.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return false;
  rect.Sync();
  return LocalPointInLaidOutRectangle(rect, screen, local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, local) && rect.GetRect().Contains(local);
}

bool RectTransformUtility::LaidOutRectangleContainsScreenPoint(const RectTransform& rect,
                                                               Vec2 screen) {
  Vec2 local;
  return LocalPointInLaidOutRectangle(rect, screen, local) && rect.GetRect().Contains(local);
}

}  // namespace Engine
