#pragma once
// The full-screen start screen: the first press anywhere on it raises Clicked (bound in the scene
// to the level's Begin) and then hides the screen for good, so the level begins exactly once.
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/UI/IPointerDownHandler.h"

namespace UI::Start {

class StartMenu final : public Engine::Component, public Engine::IPointerDownHandler {
 public:
  // Authored event list; raised from the interface's pointer dispatch, before any Update of the
  // frame. Handlers may change the world.
  Engine::Event<> Clicked;

  void OnPointerDown(const Engine::PointerEventData& data) override;
};

}  // namespace UI::Start
