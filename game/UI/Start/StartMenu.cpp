/*
 * Runs Clicked's handlers while the object is still active, then deactivates it.
 */
#include "game/UI/Start/StartMenu.h"

namespace UI::Start {

void StartMenu::OnPointerDown(const Engine::PointerEventData&) {
  Clicked.Raise();
  GetGameObject().SetActive(false);
}

}  // namespace UI::Start
