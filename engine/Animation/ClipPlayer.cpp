/*
 * Moves a playhead, kept in seconds, through one clip and sends the events it passes to the owning
 * object. Play and Stop rewind it, Advance moves it, and Time and NormalizedTime derive their
 * answers from it. Awake joins the AnimationSystem, whose updates call Advance, and OnDestroy or
 * the destructor leaves it.
 */
#include "engine/Animation/ClipPlayer.h"

#include <cmath>

#include "engine/Animation/AnimationSystem.h"
#include "engine/Core/Scene.h"

namespace Engine {

namespace {
float NonNegative(float v) {
  return v > 0.0f && std::isfinite(v) ? v : 0.0f;
}
}  // namespace

ClipPlayer::ClipPlayer(AnimationClip clip, bool playAutomatically)
    : _playAutomatically(playAutomatically) {
  SetClip(std::move(clip));
}

ClipPlayer::~ClipPlayer() {
  if (_system) _system->Remove(*this);
}

void ClipPlayer::SetClip(AnimationClip clip) {
  clip.Normalize();
  _clip = std::move(clip);
  // The most one advance can collect, so playing allocates nothing.
  _pending.reserve(_clip.Events.size() * static_cast<size_t>(AnimationClip::kMaxLapsPerAdvance));
  Stop();
}

void ClipPlayer::Play() {
  _seconds = 0.0;
  _fresh = true;
  _playing = true;
}

void ClipPlayer::Stop() {
  _seconds = 0.0;
  _fresh = true;
  _playing = false;
}

float ClipPlayer::Time() const {
  const double len = static_cast<double>(_clip.Length);
  if (!(len > 0.0)) return 0.0f;
  // Advance lets a looping playhead grow without wrapping, so laps are folded here: 5 seconds into
  // a 2 second clip reads as 1.
  if (_clip.Loop) return static_cast<float>(std::fmod(_seconds, len));
  return static_cast<float>(_seconds < len ? _seconds : len);
}

float ClipPlayer::NormalizedTime() const {
  const double len = static_cast<double>(_clip.Length);
  if (!(len > 0.0)) return _fresh ? 0.0f : 1.0f;
  return static_cast<float>(static_cast<double>(Time()) / len);
}

void ClipPlayer::SetSpeed(float speed) {
  _speed = NonNegative(speed);
}

void ClipPlayer::Advance(float seconds) {
  if (!_playing || !IsActiveAndEnabled()) return;
  const double from = _seconds;
  double to = from + static_cast<double>(NonNegative(seconds)) * static_cast<double>(_speed);
  const double len = static_cast<double>(_clip.Length);
  // A clip without length ends on its first advance even when marked as looping, since it has no
  // lap to repeat.
  const bool ends = !_clip.Loop || !(len > 0.0);
  if (ends && to >= len) to = len;
  _pending.clear();
  _clip.CollectEvents(from, to, _fresh, _pending);
  // Position and playing flag are settled before events go out, so a handler that calls Play or
  // Stop has the last word.
  _seconds = to;
  _fresh = false;
  if (ends && to >= len) _playing = false;
  if (_pending.empty()) return;
  GameObject& object = GetGameObject();
  const std::shared_ptr<ObjectLife> life = object.Life();
  for (size_t i = 0; i < _pending.size(); ++i) {
    // SetClip from a handler would free the events `_pending` points at.
    if (!life->Alive || object.IsDestroyed() || !IsActiveAndEnabled()) break;
    object.SendMessage(_pending[i]->Function);
  }
  _pending.clear();
}

void ClipPlayer::Awake() {
  _system = &GetScene().System<AnimationSystem>();
  _system->Add(*this);
  if (_playAutomatically) Play();
}

void ClipPlayer::OnDestroy() {
  if (_system) _system->Remove(*this);
  // Cleared so the destructor does not remove the player twice.
  _system = nullptr;
}

}  // namespace Engine
