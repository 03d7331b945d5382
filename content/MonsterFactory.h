#pragma once
// Monster templates: the body, brain, mover, senses, cone and animation of one authored monster.
// The animation controller is shared by every monster; each template copies its own materials.
#include <memory>

#include "content/ContentSet.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Core/Template.h"

namespace Content {

class MonsterFactory {
 public:
  // Fall (held while the monster drops), then the landing "Rage" whose OnRaged event begins the
  // monster, Idle and Walk on "IsMoving", a "Rage Seen" reaction on "TargetSeen"; layer 1 plays
  // "Attack" on the "Attack" trigger and raises OnAttacked when the blow is over.
  // Built once and shared: it never changes once animators play it.
  static std::shared_ptr<const Engine::AnimatorController> Controller();

  // `monster` must outlive the template.
  static std::unique_ptr<Engine::Template> Make(const ContentSet::MonsterTemplate& monster);
};

}  // namespace Content
