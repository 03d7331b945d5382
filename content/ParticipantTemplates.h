#pragma once
// The player and bot templates: a stick figure posed from its animator, a solid body that portals
// and monsters recognise, a bumper trigger that notices other racers, a navigation agent, the
// spawn and death bursts, the place label, the finish turn, the feet that leave footprints and
// the crystal counter over the head. Parts that other areas own (crystals, the bots' brain) are
// added through the hooks, so each area keeps its own pieces; the counter is added after them,
// as it shows the collector the crystal hook adds.
//
// The counter and the place label are drawn by the interface, which works in screen space: each
// lives on an overlay canvas of its own (a root object named "<racer> Counter" / "<racer>
// Banner", drawn below every interface screen) and a point on the body keeps it over the head
// (Engine::WorldAnchor). A racer that goes takes its labels off the screen with it.
#include <functional>
#include <memory>

#include "content/ContentSet.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Core/Template.h"

namespace Engine {
class GameObject;
class Scene;
}  // namespace Engine
namespace Participants {
class Participant;
}

namespace Content {

class ParticipantTemplates {
 public:
  // Runs inside the template after the common parts are built, before the root is returned.
  using PartsHook =
      std::function<void(Engine::Scene&, Engine::GameObject& root, Participants::Participant&)>;

  // Body measures shared with whoever places racers.
  static constexpr float kBodyRadius = 0.4f;
  static constexpr float kBodyHeight = 1.8f;
  static constexpr float kBumperRadius = 0.6f;

  // `data` must outlive the templates.
  static std::unique_ptr<Engine::Template> MakePlayer(const ContentSet& data, PartsHook extra = {});
  static std::unique_ptr<Engine::Template> MakeBot(const ContentSet& data, PartsHook extra = {});
  // The pooled footprint the feet of both leave; the scene's pool manager needs a pool of it
  // (pools.json "Footprint"), or steps leave no print.
  static std::unique_ptr<Engine::Template> MakeFootprint(const ContentSet& data);

  // The figure's state machine: Idle and Run on the bool "IsMoving", "Finish 1".."Finish 4"
  // from any state on their triggers, Stun while "IsStunned". Each figure's Engine::Look says
  // which motion the renderer poses for each of these states.
  static std::shared_ptr<const Engine::AnimatorController> StickmanController();
};

}  // namespace Content
