/*
 * Passes the calls made on a handle to the TweenSystem it points to, together with the handle
 * itself. The system looks up index and generation on each call, so no answer is cached here. A
 * handle without a system answers false or 0, and its setters do nothing.
 */
#include "engine/Tween/TweenHandle.h"

#include "engine/Tween/TweenSystem.h"

namespace Engine {

bool TweenHandle::IsActive() const {
  return _system && _system->IsActive(*this);
}
bool TweenHandle::IsPlaying() const {
  return _system && _system->IsPlaying(*this);
}
float TweenHandle::Duration() const {
  return _system ? _system->Duration(*this) : 0.0f;
}
float TweenHandle::Elapsed() const {
  return _system ? _system->Elapsed(*this) : 0.0f;
}
int TweenHandle::CompletedLoops() const {
  return _system ? _system->CompletedLoops(*this) : 0;
}

// Const, like the setters: it changes the tween in the system and not the handle, so copies of a
// handle see the same effect.
void TweenHandle::Kill(bool complete) const {
  if (_system) _system->Kill(*this, complete);
}
void TweenHandle::Pause() const {
  if (_system) _system->SetPaused(*this, true);
}
void TweenHandle::Play() const {
  if (_system) _system->SetPaused(*this, false);
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
  if (_system) _system->SetEase(*this, ease);
  // Returns the same handle even when the system ignored the setting, so a chain goes on after its
  // tween has ended.
  return *this;
}
TweenHandle TweenHandle::SetLoops(int loops) const {
  if (_system) _system->SetLoops(*this, loops);
  return *this;
}
TweenHandle TweenHandle::SetUpdate(bool unscaled) const {
  if (_system) _system->SetUnscaled(*this, unscaled);
  return *this;
}
TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
  if (_system) _system->SetOnComplete(*this, std::move(callback));
  return *this;
}
TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
  if (_system) _system->SetOnUpdate(*this, std::move(callback));
  return *this;
}
TweenHandle TweenHandle::SetLink(const GameObject& object) const {
  if (_system) _system->SetLink(*this, object);
  return *this;
}
TweenHandle TweenHandle::Append(TweenHandle tween) const {
  if (_system) _system->Append(*this, tween);
  return *this;
}
TweenHandle TweenHandle::AppendInterval(float seconds) const {
  if (_system) _system->AddInterval(*this, seconds, false);
  return *this;
}
TweenHandle TweenHandle::PrependInterval(float seconds) const {
  if (_system) _system->AddInterval(*this, seconds, true);
  return *this;
}

}  // namespace Engine
