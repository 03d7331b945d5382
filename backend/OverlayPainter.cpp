#include "backend/OverlayPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "backend/TextLayout.h"
#include "engine/Debug/DebugDraw.h"

namespace Backend {

namespace {

using Engine::Rgba;
using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

// Points this close to the camera plane (in clip w) count as behind it.
constexpr float kNearW = 0.05f;

bool Finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

Vec2 ToPixels(Vec4 clip, Vec2 viewport) {
  const float x = clip.x / clip.w;
  const float y = clip.y / clip.w;
  return {(x * 0.5f + 0.5f) * viewport.x, (y * 0.5f + 0.5f) * viewport.y};
}

Rgba FrameColor(float ms) {
  if (ms <= 17.5f) return {0.3f, 0.9f, 0.4f, 0.95f};
  if (ms <= 34.0f) return {1.0f, 0.8f, 0.2f, 0.95f};
  return {1.0f, 0.25f, 0.2f, 0.95f};
}

void Label(const FontAtlas& font, std::string_view text, Vec2 topLeft, float size, Rgba color,
           DrawList& out) {
  TextStyle style;
  style.Size = size;
  style.Color = color;
  style.Horizontal = TextAlign::Start;
  style.Vertical = TextAlign::Start;
  style.Wrap = false;
  style.Outline = std::max(1.0f, size * 0.08f);
  const Vec2 extent = TextLayout::Measure(font, text, size);
  TextLayout::Build(font, text, {topLeft.x, topLeft.y - extent.y - size * 0.2f},
                    {topLeft.x + extent.x + size, topLeft.y}, style, out);
}

}  // namespace

bool OverlayPainter::Project(const CameraView& camera, Vec2 viewport, Vec3 world, Vec2& pixel) {
  const Vec4 clip = camera.Projection * camera.View * Vec4(world, 1.0f);
  if (!(clip.w > kNearW)) return false;
  pixel = ToPixels(clip, viewport);
  return Finite(pixel);
}

bool OverlayPainter::ProjectSegment(const CameraView& camera, Vec2 viewport, Vec3 from, Vec3 to,
                                    Vec2& a, Vec2& b) {
  const Engine::Mat4 viewProjection = camera.Projection * camera.View;
  Vec4 ca = viewProjection * Vec4(from, 1.0f);
  Vec4 cb = viewProjection * Vec4(to, 1.0f);
  const bool aIn = ca.w > kNearW;
  const bool bIn = cb.w > kNearW;
  if (!aIn && !bIn) return false;
  // Cut the part behind the camera off where the segment crosses the near limit.
  if (!aIn || !bIn) {
    const float t = (kNearW - ca.w) / (cb.w - ca.w);
    const Vec4 cut = ca + (cb - ca) * t;
    (aIn ? cb : ca) = cut;
  }
  a = ToPixels(ca, viewport);
  b = ToPixels(cb, viewport);
  return Finite(a) && Finite(b);
}

void OverlayPainter::AddScreenLine(Vec2 a, Vec2 b, float width, Rgba color, DrawList& out) {
  if (!Finite(a) || !Finite(b) || !std::isfinite(width) || width <= 0.0f) return;
  const Vec2 d = b - a;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length < 1e-3f) return;
  // Lines wildly off screen (a point just in front of the camera) are not worth a quad.
  if (length > 1e6f) return;
  const Vec2 middle = (a + b) * 0.5f;
  UiQuad q;
  q.Min = middle - Vec2(length * 0.5f, width * 0.5f);
  q.Max = middle + Vec2(length * 0.5f, width * 0.5f);
  q.Angle = std::atan2(d.y, d.x);
  q.Color = color;
  q.Mode = UiMode::Solid;
  out.AddUi(q);
}

void OverlayPainter::Paint(const Engine::DebugDraw& draw, Vec2 viewport, const FontAtlas& font,
                           DrawList& out) {
  // Sizes follow the shorter side, so the overlay reads the same on a phone and a desktop.
  const float scale = std::max(1.0f, std::min(viewport.x, viewport.y) / 720.0f);
  const float lineWidth = 2.0f * scale;
  Vec2 a, b;
  for (const auto& line : draw.Lines())
    if (ProjectSegment(out.Camera, viewport, line.From, line.To, a, b))
      AddScreenLine(a, b, lineWidth, line.Color, out);

  // Labels that would cover one already placed move up above it, so racers standing together
  // (at the finish) stay readable. Beyond kPlaced labels no more are moved.
  constexpr size_t kPlaced = 64;
  std::array<Vec4, kPlaced> placed;  // min x, min y, max x, max y
  size_t placedCount = 0;
  for (const auto& label : draw.WorldLabels()) {
    Vec2 at;
    if (!Project(out.Camera, viewport, label.At, at)) continue;
    const std::string_view text = draw.TextOf(label);
    const float size = label.Size * scale;
    const Vec2 extent = TextLayout::Measure(font, text, size);
    // Kept whole on screen: a racer at the edge still shows its whole label.
    const float left =
        std::clamp(at.x - extent.x * 0.5f, 0.0f, std::max(0.0f, viewport.x - extent.x));
    float top = at.y + extent.y * 0.5f;
    for (size_t i = 0; i < placedCount; ++i) {
      const Vec4 r = placed[i];
      const bool overlaps =
          left < r.z && left + extent.x > r.x && top > r.y && top - extent.y < r.w;
      if (overlaps) {
        top = r.w + extent.y + 1.0f;
        i = size_t(-1);  // look again from the first at the new height
      }
    }
    if (placedCount < kPlaced) placed[placedCount++] = {left, top - extent.y, left + extent.x, top};
    Label(font, text, {left, top}, size, label.Color, out);
  }
  for (const auto& label : draw.ScreenLabels())
    Label(font, draw.TextOf(label), {label.At.x, label.At.y}, label.Size * scale, label.Color, out);

  // The frame-time panel, bottom left: one bar per recent frame, a line at 60 fps.
  const float barWidth = 2.0f * scale;
  const float panelHeight = 80.0f * scale;
  const float msToPixels = panelHeight / 50.0f;
  const Vec2 origin{12.0f * scale, 12.0f * scale};
  const float panelWidth = barWidth * float(Engine::DebugDraw::kFrameHistory);
  UiQuad panel;
  panel.Min = origin - Vec2(4.0f * scale);
  panel.Max = origin + Vec2(panelWidth + 4.0f * scale, panelHeight + 44.0f * scale);
  panel.Color = {0.05f, 0.07f, 0.15f, 0.7f};
  panel.CornerRadius = 6.0f * scale;
  out.AddUi(panel);
  float last = 0.0f;
  for (size_t i = 0; i < draw.FrameCount(); ++i) {
    const float ms = draw.FrameMilliseconds(i);
    last = ms;
    UiQuad bar;
    bar.Min = {origin.x + float(i) * barWidth, origin.y};
    bar.Max = {bar.Min.x + barWidth * 0.8f, origin.y + std::min(ms * msToPixels, panelHeight)};
    bar.Color = FrameColor(ms);
    out.AddUi(bar);
  }
  const float target = origin.y + 1000.0f / 60.0f * msToPixels;
  AddScreenLine({origin.x, target}, {origin.x + panelWidth, target}, scale,
                {1.0f, 1.0f, 1.0f, 0.6f}, out);
  char text[64];
  std::snprintf(text, sizeof text, "%.0f fps  %.1f ms", double(draw.AverageFps()), double(last));
  Label(font, text, {origin.x, origin.y + panelHeight + 40.0f * scale}, 26.0f * scale,
        {1.0f, 1.0f, 1.0f, 1.0f}, out);
}

}  // namespace Backend
