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
  Engine::Screen& screen = scene.System<Engine::Screen>();
  Engine::Canvas* canvas = nullptr;

  explicit UITestScene(float scale = 1.0f, int width = 1000, int height = 2000) {
    screen.SetSize(width, height);
    canvas = &MakeCanvas("canvas", scale, 0);
  }

  Engine::Canvas& MakeCanvas(const char* name, float scale, int sortOrder) {
    auto& c = scene.CreateObject(name).AddComponent<Engine::Canvas>();
    c.SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
    c.SetScaleFactor(scale);
    c.SetSortOrder(sortOrder);
    c.Refresh();
    return c;
  }

  struct Layout {
    Engine::Vec2 anchorMin{0.5f, 0.5f};
    Engine::Vec2 anchorMax{0.5f, 0.5f};
    Engine::Vec2 pivot{0.5f, 0.5f};
    Engine::Vec2 position{0.0f, 0.0f};
    Engine::Vec2 size{100.0f, 100.0f};
  };

  // An element with an Image under `parent` (the canvas by default).
  Engine::RectTransform& Element(const char* name, const Layout& l,
                                 Engine::Transform* parent = nullptr) {
    auto& go = scene.CreateObject(name, parent ? parent : &canvas->GetTransform());
    go.AddComponent<Engine::Image>();
    auto& rect = *go.GetComponent<Engine::RectTransform>();
    rect.SetAnchors(l.anchorMin, l.anchorMax);
    rect.SetPivot(l.pivot);
    rect.SetSizeDelta(l.size);
    rect.SetAnchoredPosition(l.position);
    return rect;
  }
};

}  // namespace EngineTest
