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
  Engine::Scene scene;
  Engine::GameObject* canvas = nullptr;

  UiScene() {
    scene.System<Engine::Screen>().SetSize(1080, 1920);
    canvas = &scene.CreateObject("Canvas");
    canvas->AddComponent<Engine::Canvas>().SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Frame(0.02);
  }
  // One frame with the pointer as given.
  void Pointer(bool held, Engine::Vec2 at) {
    scene.System<Engine::Input>().SetPointer(held, at);
    Step();
  }
  // An image of `size` centred at `centre` (pixels) on the canvas.
  Engine::Image& Box(const char* name, Engine::Vec2 centre, Engine::Vec2 size) {
    Engine::GameObject& go = scene.CreateObject(name);
    go.GetTransform().SetParent(&canvas->GetTransform(), false);
    auto& rect = go.AddComponent<Engine::RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(centre);
    return go.AddComponent<Engine::Image>();
  }
};

}  // namespace GameTest
