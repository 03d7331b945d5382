#pragma once
// The participant the person steers. It takes steering away while dead and for good after the
// finish, and reports every bump into another racer through Hit.
//
// Callbacks: OnEnable subscribes to its own Died, Respawned and Finished (OnDisable removes them).
//   Died       -> the PlayerMovement component is switched off (it stops listening to input)
//   Respawned  -> switched on again, unless the player has finished
//   Finished   -> steering is cleared for good and the component switched off
// Hit is raised from the physics step's trigger notifications, each time a collider on the
// racers' layer enters the player's trigger volume; handlers may change the world.
#include "engine/Core/Event.h"
#include "game/Participants/Participant.h"

namespace Participants::Player {

class Player final : public Participant {
 public:
  Engine::Event<> Hit;

  // False once the player has finished: a respawn no longer gives steering back.
  bool IsSteeringAllowed() const { return _isEnable; }

  // Authoring. [Limits: 0..31] Layer of the racers' bodies. Default 0.
  void SetParticipantLayer(int layer) { _participantLayer = layer; }

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Engine::Collider& other) override;

 private:
  void OnDied(Participant& participant);
  void OnRespawned();
  void OnFinished(Participant& participant);
  void SetSteering(bool on);

  int _participantLayer = 0;
  bool _isEnable = true;
};

}  // namespace Participants::Player
