#pragma once
// A scene with a screen of a known size and one overlay canvas at a chosen scale, plus a helper
// that adds a laid-out element.
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "tests/engine/Core/TestScene.h"

namespace EngineTest {

struct UITestScene : TestScene {
  Engine::Screen& Screen = Scene.System<Engine::Screen>();
  Engine::Canvas* Canvas = nullptr;

  explicit UITestScene(float scale = 1.0f, int width = 1000, int height = 2000) {
    Screen.SetSize(width, height);
    Canvas = &MakeCanvas("canvas", scale, 0);
  }

  Engine::Canvas& MakeCanvas(const char* name, float scale, int sortOrder) {
    auto& c = Scene.CreateObject(name).AddComponent<Engine::Canvas>();
    c.SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
    c.SetScaleFactor(scale);
    c.SetSortOrder(sortOrder);
    c.Refresh();
    return c;
  }

  struct Layout {
    Engine::Vec2 AnchorMin{0.5f, 0.5f};
    Engine::Vec2 AnchorMax{0.5f, 0.5f};
    Engine::Vec2 Pivot{0.5f, 0.5f};
    Engine::Vec2 Position{0.0f, 0.0f};
    Engine::Vec2 Size{100.0f, 100.0f};
  };

  // An element with an Image under `parent` (the canvas by default).
  Engine::RectTransform& Element(const char* name, const Layout& l,
                                 Engine::Transform* parent = nullptr) {
    auto& go = Scene.CreateObject(name, parent ? parent : &Canvas->GetTransform());
    go.AddComponent<Engine::Image>();
    auto& rect = *go.GetComponent<Engine::RectTransform>();
    rect.SetAnchors(l.AnchorMin, l.AnchorMax);
    rect.SetPivot(l.Pivot);
    rect.SetSizeDelta(l.Size);
    rect.SetAnchoredPosition(l.Position);
    return rect;
  }
};

}  // namespace EngineTest
