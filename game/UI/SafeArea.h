#pragma once
// Fits its interface rectangle to the part of the screen free of notches and rounded corners,
// once, on its first frame (a later change of the screen is not followed).
#include "engine/Core/Component.h"

namespace UI {

class SafeArea final : public Engine::Component {
 public:
  void Start() override;
  void UpdateSafeArea();
};

}  // namespace UI
