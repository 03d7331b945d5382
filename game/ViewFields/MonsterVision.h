#pragma once
// A monster's senses. It knows every participant of the monster's maze, decides once per physics
// step which of them the monster sees, catches those that come too close inside its cone, and
// notices when the monster nears an edge of its area. Measured on the horizontal plane from the
// eyes:
//   cone       within Range and within half of Angle either side of where the eyes look;
//   near zone  within BackRange all around;
//   catch      in the cone within KillRange, or in the cone inside the near zone.
// Walls (colliders on the obstacle layers) block sight in every zone. A participant in the near
// zone but outside the cone is seen, never caught.
//
// Events, raised on the main thread from the physics-step check, the edge trigger or a
// participant's own Died and Warped; handlers may change the world:
//   TargetFound(p)  a new current target is chosen, before it becomes current. Switching from one
//                   visible target to another raises only this, no TargetLost in between.
//   TargetLost      nothing is visible any more while something was current, before it is cleared
//   TargetDied      the current target died (whoever killed it), after it was cleared
//   TargetWarped    the current target warped out of the maze, after it was cleared
//   EdgeReached     the trigger sphere touched a collider on the edge layer
//   Attacking       a participant is caught, just before it is told to die (also when it is
//                   immortal and will not die)
//
// Lifecycle: Awake sizes the edge sphere, hands the cone settings to the renderer and disables
// the component; Enable (from the brain's Begin) switches the per-step check on. Edge notices
// come whether or not the check is on. The monster's Stop deactivates this object, which ends
// both. The component lives in the game library: it needs participants, which the view-field
// module does not link.
#include <cstddef>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/LayerSet.h"
#include "game/ViewFields/ViewFieldSettings.h"

namespace Engine {
class PhysicsWorld;
class SphereCollider;
class Transform;
}  // namespace Engine
namespace Participants {
class Participant;
}

namespace ViewFields {

class ViewFieldRenderer;

class MonsterVision final : public Engine::Component {
 public:
  Engine::Event<Participants::Participant&> TargetFound;
  Engine::Event<> TargetLost;
  Engine::Event<> TargetDied;
  Engine::Event<> TargetWarped;
  Engine::Event<> EdgeReached;
  Engine::Event<> Attacking;

  // Each participant once (adding one that is already watched changes nothing); it stays while
  // dead and leaves when it warps out of the maze.
  void AddTarget(Participants::Participant& target);
  void Enable() { SetEnabled(true); }

  const std::vector<Participants::Participant*>& Targets() const { return _targets; }
  Participants::Participant* CurrentTarget() const { return _currentTarget; }

  // Authoring, before creation. The cone settings are shared with the drawn view field.
  void SetViewSettings(const ViewFieldSettings& settings) { _view = settings; }
  const ViewFieldSettings& ViewSettings() const { return _view; }
  // Radius of the edge-sensing sphere, metres. [Limits: >= 0] [Default: 5]
  void SetWallRange(float metres) { _wallRange = metres; }
  float WallRange() const { return _wallRange; }
  // Catch distance inside the cone, metres. [Limits: >= 0] [Default: 5]
  void SetKillRange(float metres) { _killRange = metres; }
  float KillRange() const { return _killRange; }
  // Physics layer whose colliders mark the edges of the monster's area. [Default: 12]
  void SetEdgeLayer(int layer) { _edgeLayer = layer; }
  // The origin of sight; its forward is where the monster looks. This object's node when unset.
  void SetEyes(Engine::Transform* eyes) { _eyes = eyes; }
  void SetCollider(Engine::SphereCollider* collider) { _collider = collider; }
  void SetViewFieldRenderer(ViewFieldRenderer* renderer) { _viewFieldRenderer = renderer; }

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Engine::Collider& other) override;

  // A participant placed exactly on the cone's edge counts as inside; the angle is computed from
  // float positions, so it is compared with this much slack, degrees.
  static constexpr float kAngleSlack = 1e-3f;
  // Participants a maze holds (the player and three bots): room for them is made in Awake, so
  // watching them allocates nothing. More are watched too, growing the lists.
  static constexpr size_t kExpectedTargets = 4;

 private:
  struct Candidate {
    float SqrDistance;
    Participants::Participant* Participant;
  };

  void CheckTargetsVisibility();
  bool IsTargetVisible(Participants::Participant& target);
  void SetTarget(Participants::Participant& target);
  void ResetTarget();
  void RemoveTarget(Participants::Participant& target);
  void OnTargetDied(Participants::Participant& target);
  void OnTargetWarped(Participants::Participant& target);
  const Engine::Transform& Eyes() const;

  ViewFieldSettings _view;
  float _wallRange = 5.0f;
  float _killRange = 5.0f;
  int _edgeLayer = 12;
  Engine::Transform* _eyes = nullptr;
  Engine::SphereCollider* _collider = nullptr;
  ViewFieldRenderer* _viewFieldRenderer = nullptr;

  Participants::Participant* _currentTarget = nullptr;
  std::vector<Participants::Participant*> _targets;
  // The step's nearest-first order; reserved as targets are added so the check never allocates.
  std::vector<Candidate> _ordered;
  const Engine::PhysicsWorld* _world = nullptr;
};

}  // namespace ViewFields
