#pragma once
// Turns the scene's DebugDraw list into interface quads on top of the frame: world lines and
// labels through the frame's camera, screen labels, and a panel with the recent frame times and
// frames per second. Lines are thin rotated quads, so the overlay needs no program of its own.
//
// Main thread, at the end of the scene adapter's Collect (the camera is known by then).
#include "backend/DrawList.h"
#include "backend/FontAtlas.h"

namespace Engine {
class DebugDraw;
}

namespace Backend {

class OverlayPainter {
 public:
  // A world point on screen in pixels (origin lower-left); false when it is behind the camera.
  static bool Project(const CameraView& camera, Engine::Vec2 viewport, Engine::Vec3 world,
                      Engine::Vec2& pixel);
  // A world segment clipped to the space in front of the camera, as pixels; false when none of
  // it is in front.
  static bool ProjectSegment(const CameraView& camera, Engine::Vec2 viewport, Engine::Vec3 from,
                             Engine::Vec3 to, Engine::Vec2& a, Engine::Vec2& b);
  // A screen line `width` pixels thick as one quad. Lines shorter than a thousandth of a pixel
  // or with non-finite ends draw nothing.
  static void AddScreenLine(Engine::Vec2 a, Engine::Vec2 b, float width, Engine::Rgba color,
                            DrawList& out);

  static void Paint(const Engine::DebugDraw& draw, Engine::Vec2 viewport, const FontAtlas& font,
                    DrawList& out);
};

}  // namespace Backend
