#include "engine/Render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "engine/Render/RenderRegistry.h"

namespace Engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.2831853071795864f;

float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

ParticleSystem::Range SaneRange(ParticleSystem::Range r, float lowest, float fallback) {
  r.Min = std::max(lowest, Finite(r.Min, fallback));
  r.Max = std::max(lowest, Finite(r.Max, fallback));
  if (r.Max < r.Min) std::swap(r.Min, r.Max);
  return r;
}

// Walks the active child objects below `t` (not `t` itself) without allocating.
template <typename F>
void ForEachChildSystem(Transform& t, F&& f) {
  for (size_t i = 0; i < t.ChildCount(); ++i) {
    Transform& child = t.GetChild(i);
    GameObject& go = child.GetGameObject();
    if (!go.ActiveInHierarchy()) continue;
    for (size_t c = 0; c < go.Components().size(); ++c)
      if (auto* ps = dynamic_cast<ParticleSystem*>(go.Components()[c].get())) f(*ps);
    ForEachChildSystem(child, f);
  }
}

constexpr size_t kGroup = 4;

size_t WholeGroups(size_t n) {
  return (n + kGroup - 1) / kGroup * kGroup;
}

// Moves the first n particles, four at a time (the columns have room for a whole last group;
// what it does to the slots past n is never read), and tells whether any of the n has reached
// its lifetime. Each lane does the scalar operations in the same order, so the same bits as one
// particle at a time.
bool MoveAll(size_t n, float dt, float keep, Vec3 pull, float* __restrict x, float* __restrict y,
             float* __restrict z, float* __restrict vx, float* __restrict vy, float* __restrict vz,
             float* __restrict age, const float* __restrict lifetime) {
#if defined(__SSE2__)
  const __m128 step = _mm_set1_ps(dt);
  const __m128 kept = _mm_set1_ps(keep);
  const __m128 px = _mm_set1_ps(pull.x);
  const __m128 py = _mm_set1_ps(pull.y);
  const __m128 pz = _mm_set1_ps(pull.z);
  // One group: moved, and the lanes that reached their lifetime.
  auto group = [&](size_t i) {
    const __m128 a = _mm_add_ps(_mm_loadu_ps(age + i), step);
    _mm_storeu_ps(age + i, a);
    const __m128 wx = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vx + i), px), kept);
    const __m128 wy = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vy + i), py), kept);
    const __m128 wz = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vz + i), pz), kept);
    _mm_storeu_ps(vx + i, wx);
    _mm_storeu_ps(vy + i, wy);
    _mm_storeu_ps(vz + i, wz);
    _mm_storeu_ps(x + i, _mm_add_ps(_mm_loadu_ps(x + i), _mm_mul_ps(wx, step)));
    _mm_storeu_ps(y + i, _mm_add_ps(_mm_loadu_ps(y + i), _mm_mul_ps(wy, step)));
    _mm_storeu_ps(z + i, _mm_add_ps(_mm_loadu_ps(z + i), _mm_mul_ps(wz, step)));
    return _mm_cmpge_ps(a, _mm_loadu_ps(lifetime + i));
  };
  __m128 dead = _mm_setzero_ps();
  size_t i = 0;
  for (; n - i >= kGroup; i += kGroup) dead = _mm_or_ps(dead, group(i));
  if (i < n) {
    // Only the live lanes of the last group count.
    alignas(16) static constexpr int32_t kLive[kGroup][kGroup] = {
        {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
    const __m128 live =
        _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kLive[n - i])));
    dead = _mm_or_ps(dead, _mm_and_ps(group(i), live));
  }
  return _mm_movemask_ps(dead) != 0;
#else
  bool anyDead = false;
  for (size_t i = 0; i < n; ++i) {
    age[i] += dt;
    vx[i] = (vx[i] + pull.x) * keep;
    vy[i] = (vy[i] + pull.y) * keep;
    vz[i] = (vz[i] + pull.z) * keep;
    x[i] += vx[i] * dt;
    y[i] += vy[i] * dt;
    z[i] += vz[i] * dt;
    anyDead = anyDead || age[i] >= lifetime[i];
  }
  return anyDead;
#endif
}

float MaxScale(Vec3 s) {
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
}  // namespace

void ParticleSystem::SetSettings(Settings settings) {
  settings.Duration = std::max(0.05f, Finite(settings.Duration, 1.0f));
  settings.StartDelay = std::max(0.0f, Finite(settings.StartDelay, 0.0f));
  settings.StartLifetime = SaneRange(settings.StartLifetime, 1e-3f, 1.0f);
  settings.StartSpeed = SaneRange(settings.StartSpeed, -1e6f, 0.0f);
  settings.StartSize = SaneRange(settings.StartSize, 0.0f, 0.0f);
  settings.GravityModifier = Finite(settings.GravityModifier, 0.0f);
  settings.Drag = std::max(0.0f, Finite(settings.Drag, 0.0f));
  settings.EmissionRate = std::max(0.0f, Finite(settings.EmissionRate, 0.0f));
  settings.shape.Radius = std::max(0.0f, Finite(settings.shape.Radius, 0.0f));
  settings.shape.Angle = std::clamp(Finite(settings.shape.Angle, 0.0f), 0.0f, 90.0f);
  settings.MaxParticles = std::clamp(settings.MaxParticles, 1, 100000);
  for (Burst& b : settings.Bursts) {
    b.Time = std::max(0.0f, Finite(b.Time, 0.0f));
    b.Count = std::max(0, b.Count);
  }
  // Live particles keep the look of the last advance until the next one.
  if (_drawStale) RefreshDrawValues();
  _settings = std::move(settings);
  Reserve();
}

void ParticleSystem::SetColorOverLifetime(ColorGradient gradient) {
  if (_drawStale) RefreshDrawValues();
  _settings.ColorOverLifetime = std::move(gradient);
  _settings.UseColorOverLifetime = true;
}

void ParticleSystem::SetDuration(float seconds) {
  _settings.Duration = std::max(0.05f, Finite(seconds, _settings.Duration));
}

void ParticleSystem::Columns::Resize(size_t n) {
  for (std::vector<float>* c : {&X, &Y, &Z, &Vx, &Vy, &Vz, &Age, &Lifetime})
    c->resize(WholeGroups(n));
}

void ParticleSystem::Columns::Move(size_t from, size_t to) {
  X[to] = X[from];
  Y[to] = Y[from];
  Z[to] = Z[from];
  Vx[to] = Vx[from];
  Vy[to] = Vy[from];
  Vz[to] = Vz[from];
  Age[to] = Age[from];
  Lifetime[to] = Lifetime[from];
}

void ParticleSystem::Reserve() {
  const auto wanted = static_cast<size_t>(_settings.MaxParticles);
  if (_particles.size() < wanted) {
    _particles.resize(wanted);
    _motion.Resize(wanted);
    _look.resize(wanted);
  }
  if (_count > wanted) _count = wanted;
  _agedCount = std::min(_agedCount, _count);
}

void ParticleSystem::Awake() {
  Reserve();
  if (!_randomSeeded) {
    _random = GetScene().NewSystemRandom();
    _randomSeeded = true;
  }
}

void ParticleSystem::OnEnable() {
  GetScene().System<RenderRegistry>().Add(*this);
  if (_settings.PlayOnEnable) PlaySelf();
}

void ParticleSystem::OnDisable() {
  GetScene().System<RenderRegistry>().Remove(*this);
  _state = State::Stopped;
  _count = _agedCount = 0;
}

void ParticleSystem::Play(bool withChildren) {
  PlaySelf();
  if (withChildren) ForEachChildSystem(GetTransform(), [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleStop how) {
  StopSelf(how);
  if (withChildren)
    ForEachChildSystem(GetTransform(), [how](ParticleSystem& ps) { ps.StopSelf(how); });
}

void ParticleSystem::PlaySelf() {
  if (!IsActiveAndEnabled() || _state == State::Playing) return;
  // A stopping system resumes within its run; a stopped one starts a new run.
  _state = State::Playing;
  _delayLeft = _settings.StartDelay;
  _cycleTime = 0.0f;
  _emitDebt = 0.0f;
  // Bursts at time 0 go out with the first advance that has time in it; emitting them here would
  // put them where the object was before a move later in the same frame.
}

void ParticleSystem::StopSelf(ParticleStop how) {
  if (_state == State::Stopped) return;
  _state = State::Stopping;
  if (how == ParticleStop::StopEmittingAndClear) _count = _agedCount = 0;
}

void ParticleSystem::Clear() {
  _count = _agedCount = 0;
}

void ParticleSystem::Emit(int count) {
  if (!IsActiveAndEnabled()) return;
  for (int i = 0; i < count; ++i) EmitOne();
  MarkDrawValuesStale();
}

float ParticleSystem::Draw(Range range) {
  if (range.Max <= range.Min) return range.Min;
  return _random.NextFloat(range.Min, range.Max);
}

void ParticleSystem::EmitOne() {
  // The limit, not the storage: storage only grows, so a lowered limit leaves room beyond it.
  if (_count >= static_cast<size_t>(_settings.MaxParticles)) return;
  const Shape& shape = _settings.shape;
  const float radius =
      shape.FromShell ? shape.Radius : shape.Radius * _random.NextFloat(0.0f, 1.0f);
  Vec3 pos{0.0f};
  Vec3 dir = kVec3Up;
  switch (shape.Kind) {
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      const float z = _random.NextFloat(-1.0f, 1.0f);
      const float a = _random.NextFloat(0.0f, kTwoPi);
      const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
      dir = Vec3{r * std::cos(a), z, r * std::sin(a)};
      if (shape.Kind == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
      pos = dir * radius;
      break;
    }
    case ParticleShape::Cone: {
      const float a = _random.NextFloat(0.0f, kTwoPi);
      const float r = shape.FromShell ? 1.0f : std::sqrt(_random.NextFloat(0.0f, 1.0f));
      const Vec3 radial{std::cos(a), 0.0f, std::sin(a)};
      pos = radial * (r * shape.Radius);
      // Particles from the rim lean out by the full angle, those from the centre go straight up.
      const float tilt = shape.Angle * Math::kDegToRad * r;
      dir = Vec3{radial.x * std::sin(tilt), std::cos(tilt), radial.z * std::sin(tilt)};
      break;
    }
    case ParticleShape::Box: {
      const Vec3 h = shape.BoxSize * 0.5f;
      pos = Vec3{_random.NextFloat(-h.x, h.x), _random.NextFloat(-h.y, h.y),
                 _random.NextFloat(-h.z, h.z)};
      dir = kVec3Up;
      break;
    }
    case ParticleShape::Circle: {
      const float a = _random.NextFloat(0.0f, kTwoPi);
      dir = Vec3{std::cos(a), 0.0f, std::sin(a)};
      pos = dir * radius;
      break;
    }
  }
  const Transform& t = GetTransform();
  const float speed = Draw(_settings.StartSpeed);
  const size_t i = _count++;
  Vec3 at = pos;
  Vec3 velocity = dir * speed;
  if (_settings.Space == ParticleSpace::World) {
    at = t.TransformPoint(pos);
    velocity = t.TransformDirection(dir) * speed;
  }
  Columns& m = _motion;
  m.X[i] = at.x;
  m.Y[i] = at.y;
  m.Z[i] = at.z;
  m.Vx[i] = velocity.x;
  m.Vy[i] = velocity.y;
  m.Vz[i] = velocity.z;
  _look[i].StartColor = _settings.StartColor;
  _look[i].StartSize = Draw(_settings.StartSize);
  m.Age[i] = 0.0f;
  m.Lifetime[i] = Draw(_settings.StartLifetime);
}

void ParticleSystem::EmitBurstsIn(float from, float to) {
  for (const Burst& b : _settings.Bursts) {
    // Half-open intervals: a burst at the very end of a cycle goes out as the next one begins.
    if (b.Time >= from && b.Time < to)
      for (int i = 0; i < b.Count; ++i) EmitOne();
  }
}

// Inlined into Advance: it runs for every live system every frame, and the call cost as much
// as the motion of a few particles.
__attribute__((always_inline)) inline void ParticleSystem::UpdateParticles(float dt) {
  if (_count == 0) return;
  // Gravity pulls along world -y; in local space that direction turns with the object. Most
  // effects have none, and turning a zero vector would only cost the rotation.
  Vec3 gravity{0.0f, -kGravity * _settings.GravityModifier, 0.0f};
  if (_settings.Space == ParticleSpace::Local && _settings.GravityModifier != 0.0f)
    gravity = GetTransform().InverseTransformDirection(gravity);
  const float keep = std::max(0.0f, 1.0f - _settings.Drag * dt);
  const Vec3 pull = gravity * dt;
  Columns& m = _motion;
  // Everyone moves first, then the dead are swapped out in index order: the same survivors in
  // the same order and with the same values as removing each one on the way, as the motion of
  // one particle never reads another's.
  const bool anyDead =
      MoveAll(_count, dt, keep, pull, m.X.data(), m.Y.data(), m.Z.data(), m.Vx.data(), m.Vy.data(),
              m.Vz.data(), m.Age.data(), m.Lifetime.data());
  if (!anyDead) {
    _agedCount = _count;
    return;
  }
  const float* const age = m.Age.data();
  const float* const lifetime = m.Lifetime.data();
  size_t i = 0;
  while (i < _count) {
    if (age[i] >= lifetime[i]) {
      --_count;
      m.Move(_count, i);
      _look[i] = _look[_count];
      continue;
    }
    ++i;
  }
  _agedCount = _count;
}

// Inlined too, for the same reason.
__attribute__((always_inline)) inline void ParticleSystem::MarkDrawValuesStale() {
  if (_count == 0) {
    _drawStale = false;
    return;
  }
  const Transform& t = GetTransform();
  if (_settings.Space == ParticleSpace::Local) {
    _drawMatrix = t.LocalToWorldMatrix();
    _drawScale = MaxScale(t.LossyScale());
  }
  _drawStale = true;
}

void ParticleSystem::RefreshDrawValues() const {
  _drawStale = false;
  const bool local = _settings.Space == ParticleSpace::Local;
  const float scale = local ? _drawScale : 1.0f;
  const bool colorOverLifetime = _settings.UseColorOverLifetime;
  const bool sizeOverLifetime = _settings.UseSizeOverLifetime;
  // Transform::TransformPoint's product, grouped as it groups it (so the same bits), with the
  // matrix fetched once rather than per particle.
  const Mat4& m = _drawMatrix;
  const Columns& motion = _motion;
  for (size_t i = 0; i < _count; ++i) {
    Particle& p = _particles[i];
    const Look& look = _look[i];
    const float life = motion.Age[i] / motion.Lifetime[i];
    p.Color = look.StartColor;
    if (colorOverLifetime && i < _agedCount) {
      const Rgba g = _settings.ColorOverLifetime.Evaluate(life);
      p.Color = Rgba{p.Color.R * g.R, p.Color.G * g.G, p.Color.B * g.B, p.Color.A * g.A};
    }
    const Vec3 q{motion.X[i], motion.Y[i], motion.Z[i]};
    if (local) {
      p.Position = Vec3((m[0][0] * q.x + m[1][0] * q.y) + (m[2][0] * q.z + m[3][0]),
                        (m[0][1] * q.x + m[1][1] * q.y) + (m[2][1] * q.z + m[3][1]),
                        (m[0][2] * q.x + m[1][2] * q.y) + (m[2][2] * q.z + m[3][2]));
    } else {
      p.Position = q;
    }
    float size = look.StartSize;
    if (sizeOverLifetime) size *= _settings.SizeOverLifetime.Evaluate(life);
    p.Size = size * scale;
  }
}

void ParticleSystem::Advance(float deltaSeconds) {
  const float dt = std::isfinite(deltaSeconds) && deltaSeconds > 0.0f ? deltaSeconds : 0.0f;
  if (_state == State::Stopped && _count == 0) return;

  UpdateParticles(dt);

  if (_state == State::Playing) {
    float step = dt;
    if (_delayLeft > 0.0f) {
      const float used = std::min(_delayLeft, step);
      _delayLeft -= used;
      step -= used;
    }
    if (_delayLeft <= 0.0f && step > 0.0f) {
      const float duration = _settings.Duration;
      while (_state == State::Playing) {
        const float from = _cycleTime;
        const float to = std::min(duration, from + step);
        EmitBurstsIn(from, to);
        _emitDebt += (to - from) * _settings.EmissionRate;
        while (_emitDebt >= 1.0f) {
          EmitOne();
          _emitDebt -= 1.0f;
        }
        step -= to - from;
        _cycleTime = to;
        if (_cycleTime < duration) break;
        if (!_settings.Looping) {
          _state = State::Stopping;
          break;
        }
        _cycleTime = 0.0f;
        if (step <= 0.0f) break;
      }
    }
  }

  MarkDrawValuesStale();

  if (_state == State::Stopping && _count == 0) EndRun();
}

void ParticleSystem::EndRun() {
  _state = State::Stopped;
  ++_runsEnded;
  GameObject& go = GetGameObject();
  // By index: a handler may add components to this object.
  for (size_t i = 0; i < go.Components().size(); ++i) {
    Component& c = *go.Components()[i];
    c.OnEffectStopped();
  }
}

}  // namespace Engine
