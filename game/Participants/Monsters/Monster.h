#pragma once
// What the rest of the game holds for a monster: it drops into its maze when the maze begins,
// watches the participants the maze hands it, and stops when the maze is finished. It begins to
// act only when its landing animation says so (Begin, through the animator's OnRaged).
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"

namespace Engine {
class NavMeshAgent;
class ParticleSystem;
}  // namespace Engine
namespace Participants {
class Participant;
}
namespace ViewFields {
class MonsterVision;
class ViewFieldDrawer;
}  // namespace ViewFields

namespace Participants::Monsters {

class MonsterAi;

class Monster final : public Engine::Component {
 public:
  // Raised when the drop has ended, after the landing effect started.
  Engine::Event<> Fallen;

  Engine::Vec3 Center() const;

  // Tweens the local height (above the parent, the maze) to 0 over the fall duration.
  void Fall();
  void Begin();
  void Finish();
  void AddParticipant(Participant& participant);

  // Authoring.
  void SetFallDuration(float seconds) { _fallDuration = seconds; }
  void SetAi(MonsterAi* ai) { _ai = ai; }
  void SetVision(ViewFields::MonsterVision* vision) { _vision = vision; }
  void SetViewFieldDrawer(ViewFields::ViewFieldDrawer* drawer) { _viewFieldDrawer = drawer; }
  void SetGrounded(Engine::ParticleSystem* grounded) { _grounded = grounded; }
  float FallDuration() const { return _fallDuration; }

  void Awake() override;

 private:
  void OnLanded();

  float _fallDuration = 1.5f;
  MonsterAi* _ai = nullptr;
  ViewFields::MonsterVision* _vision = nullptr;
  ViewFields::ViewFieldDrawer* _viewFieldDrawer = nullptr;
  Engine::ParticleSystem* _grounded = nullptr;
  Engine::NavMeshAgent* _agent = nullptr;
};

}  // namespace Participants::Monsters
