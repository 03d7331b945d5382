#include "game/UI/SafeArea.h"

#include "engine/Core/Scene.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"

namespace UI {

void SafeArea::Start() {
  UpdateSafeArea();
}

void SafeArea::UpdateSafeArea() {
  Engine::RectTransform* rect = GetComponent<Engine::RectTransform>();
  if (!rect) return;
  const Engine::Screen& screen = GetScene().System<Engine::Screen>();
  const Engine::Rect area = screen.SafeArea();
  // The screen keeps its size at 1 pixel or more, so the divisions are safe.
  const Engine::Vec2 size = screen.Size();
  rect->SetAnchors({area.X / size.x, area.Y / size.y},
                   {(area.X + area.Width) / size.x, (area.Y + area.Height) / size.y});
}

}  // namespace UI
