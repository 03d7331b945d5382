#pragma once
// A particle effect, simulated by the scene's RenderRegistry in the Effects phase on game time,
// the same with or without a window (pooled effects rely on the stopped notification below).
//
// A run begins with Play() on a stopped system. While playing it emits (rate over time and
// bursts); a non-looping system stops emitting after Duration, a looping one only on Stop().
// When it no longer emits and its last particle has died, the run ends: the system calls
// OnEffectStopped() on every component of its object (itself included), once per run, from
// inside the Effects phase. Handlers may Play() again (that starts a new run), deactivate the
// object or return it to a pool.
//
// Play() on a system that is emitting does nothing; on one that was stopped but still has live
// particles it resumes emission within the same run (no notification in between). Play() and
// Stop() also reach the active particle systems of child objects unless told otherwise, so a
// compound effect is played through its root. A system whose object is inactive ignores Play();
// deactivating the object ends the run silently and clears its particles.
//
// Memory: particles live in storage sized by MaxParticles when the system wakes or the limit
// changes; a running system allocates nothing per frame.
//
// Drawing values (a particle's world position, colour and size) are those of the last Advance()
// or Emit(), but they are worked out only when ParticleAt() first asks for them after it: a run
// nobody draws (headless, or a frame the backend skips) costs only the motion. Main thread only,
// like the rest of the scene.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Random.h"
#include "engine/Math/ColorGradient.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Render/Material.h"

namespace Engine {

enum class ParticleShape {
  Sphere,      // from a ball of Radius, outward
  Hemisphere,  // upper half (local +y) of the ball, outward
  Cone,        // from a disc of Radius on the local x/z plane, within Angle of local +y
  Box,         // from a box of BoxSize, along local +y
  Circle,      // from a circle of Radius on the local x/z plane, outward in that plane
};

enum class ParticleSpace {
  Local,  // particles move with the object
  World,  // particles stay where they were emitted
};

enum class ParticleStop {
  StopEmitting,          // live particles play out
  StopEmittingAndClear,  // live particles vanish; the run ends at the next advance
};

class ParticleSystem : public Component {
 public:
  struct Range {
    float Min;
    float Max;
  };
  struct Burst {
    float Time;  // seconds into each cycle
    int Count;
  };
  struct Shape {
    ParticleShape Kind = ParticleShape::Cone;
    float Radius = 0.5f;     // metres
    float Angle = 25.0f;     // cone half-angle, degrees [Limits: 0..90]
    Vec3 BoxSize{1.0f};      // metres
    bool FromShell = false;  // emit from the surface only, not the volume
  };
  // Authored values; typical values in the comments.
  struct Settings {
    float Duration = 1.0f;  // seconds per cycle [Limits: >= 0.05]
    bool Looping = false;
    float StartDelay = 0.0f;          // seconds before the first cycle
    Range StartLifetime{1.0f, 1.0f};  // seconds [Limits: > 0]
    Range StartSpeed{2.0f, 2.0f};     // metres per second
    Range StartSize{0.2f, 0.2f};      // metres
    Rgba StartColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool UseColorOverLifetime = false;
    ColorGradient ColorOverLifetime;  // multiplies startColor by age / lifetime
    bool UseSizeOverLifetime = false;
    FloatCurve SizeOverLifetime;   // multiplies startSize by age / lifetime
    float GravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
    float Drag = 0.0f;             // fraction of speed lost per second [Limits: >= 0]
    float EmissionRate = 10.0f;    // particles per second while emitting
    std::vector<Burst> Bursts;
    Shape shape;
    ParticleSpace Space = ParticleSpace::Local;
    int MaxParticles = 200;     // [Limits: 1..100000]
    bool PlayOnEnable = false;  // Play() each time the system becomes active and enabled
  };
  // A live particle as it is drawn.
  struct Particle {
    Vec3 Position;  // world space
    Rgba Color;     // the start colour times the colour over lifetime
    float Size;     // metres, object scale applied in local space
  };

  const Settings& GetSettings() const { return _settings; }
  // Values are clamped to their limits. Storage grows here when MaxParticles grows.
  void SetSettings(Settings settings);

  // Start colour of particles emitted from now on.
  Rgba StartColor() const { return _settings.StartColor; }
  void SetStartColor(Rgba color) { _settings.StartColor = color; }
  // Colour over lifetime, switched on; applies to live particles too.
  const ColorGradient& ColorOverLifetime() const { return _settings.ColorOverLifetime; }
  void SetColorOverLifetime(ColorGradient gradient);
  bool Looping() const { return _settings.Looping; }
  void SetLooping(bool looping) { _settings.Looping = looping; }
  float Duration() const { return _settings.Duration; }
  void SetDuration(float seconds);

  const MaterialPtr& GetMaterial() const { return _material; }
  void SetMaterial(MaterialPtr material) { _material = std::move(material); }

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStop how = ParticleStop::StopEmitting);
  // Emits `count` particles now, outside the run's schedule (they do not start a run).
  void Emit(int count);
  // Removes the live particles; the run goes on.
  void Clear();

  bool IsPlaying() const { return _state == State::Playing; }  // emitting
  bool IsStopped() const { return _state == State::Stopped; }  // no run
  bool IsAlive() const { return _state != State::Stopped || _count > 0; }
  // Seconds into the current cycle.
  float CycleTime() const { return _cycleTime; }
  // Number of completed runs (each one notified once).
  uint64_t RunsEnded() const { return _runsEnded; }

  size_t ParticleCount() const { return _count; }
  // [Limits: i < ParticleCount()]
  const Particle& ParticleAt(size_t i) const {
    if (_drawStale) RefreshDrawValues();
    return _particles[i];
  }

  // Called by the RenderRegistry in the Effects phase with the frame's game seconds.
  void Advance(float deltaSeconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderRegistry;
  enum class State { Stopped, Playing, Stopping };

  void PlaySelf();
  void StopSelf(ParticleStop how);
  void EmitOne();
  void EmitBurstsIn(float from, float to);
  void UpdateParticles(float dt);
  // Takes the object's placement for the drawing values; they are filled in on demand.
  void MarkDrawValuesStale();
  void RefreshDrawValues() const;
  void EndRun();
  void Reserve();
  float Draw(Range range);

  Settings _settings;
  MaterialPtr _material;
  // What the advance touches, one column per value apart from what only drawing reads, so the
  // per-frame pass runs over dense arrays four at a time. The first _count of each are alive;
  // each has room for whole groups of four past MaxParticles, so the pass needs no odd tail.
  struct Columns {
    std::vector<float> X, Y, Z;     // localPosition
    std::vector<float> Vx, Vy, Vz;  // velocity
    std::vector<float> Age, Lifetime;
    void Resize(size_t n);
    void Move(size_t from, size_t to);
  };
  struct Look {
    Rgba StartColor;
    float StartSize;
  };
  Columns _motion;
  std::vector<Look> _look;
  // Filled from the two above on demand (see RefreshDrawValues).
  mutable std::vector<Particle> _particles;
  size_t _count = 0;
  // The first this many have been advanced at least once since they were emitted (a fresh one
  // shows startColor). Emission only appends and the advance ages all, so one boundary says it.
  size_t _agedCount = 0;
  // Where the object was when the drawing values were last due.
  Mat4 _drawMatrix{1.0f};
  float _drawScale = 1.0f;
  mutable bool _drawStale = false;
  State _state = State::Stopped;
  float _delayLeft = 0.0f;
  float _cycleTime = 0.0f;
  float _emitDebt = 0.0f;
  uint64_t _runsEnded = 0;
  SystemRandom _random{0x5eed};
  bool _randomSeeded = false;
  size_t _registryIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
