#pragma once
// A scene with a screen-space canvas and a scripted pointer, stepped at a fixed frame length,
// for the interface widgets.
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"

namespace GameTest {

struct UiScene {
  Engine::Scene Scene;
  Engine::GameObject* Canvas = nullptr;

  UiScene() {
    Scene.System<Engine::Screen>().SetSize(1080, 1920);
    Canvas = &Scene.CreateObject("Canvas");
    Canvas->AddComponent<Engine::Canvas>().SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(0.02);
  }
  // One frame with the pointer as given.
  void Pointer(bool held, Engine::Vec2 at) {
    Scene.System<Engine::Input>().SetPointer(held, at);
    Step();
  }
  // An image of `size` centred at `centre` (pixels) on the canvas.
  Engine::Image& Box(const char* name, Engine::Vec2 centre, Engine::Vec2 size) {
    Engine::GameObject& go = Scene.CreateObject(name);
    go.GetTransform().SetParent(&Canvas->GetTransform(), false);
    auto& rect = go.AddComponent<Engine::RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(centre);
    return go.AddComponent<Engine::Image>();
  }
};

}  // namespace GameTest
