#pragma once
// A ribbon behind a moving object. In the Effects phase (game time, also headless) it records the
// object's world position when it has moved at least MinVertexDistance since the last recorded
// point, and forgets points older than Time seconds. The backend draws a strip through Points()
// (oldest first) ending at HeadPosition(), widths going from StartWidth at the head to EndWidth at
// the tail and colours from Gradient(0) at the head to Gradient(1) at the tail.
//
// Enabled (component) is the renderer switch: while disabled nothing is recorded or drawn and the
// old points are kept, so code that reuses the object calls Clear() before enabling it again.
// Emitting off keeps drawing the points that remain but records no new ones.
#include <cstddef>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Math/ColorGradient.h"
#include "engine/Render/Material.h"

namespace Engine {

class Trail : public Component {
 public:
  struct Point {
    Vec3 Position;
    double Time;  // game time when recorded
  };

  // Seconds a point lives. [Limits: > 0] Default 0.5.
  float Time() const { return _time; }
  void SetTime(float seconds);
  float StartWidth() const { return _startWidth; }
  float EndWidth() const { return _endWidth; }
  void SetWidths(float start, float end);
  const ColorGradient& Gradient() const { return _gradient; }
  void SetGradient(ColorGradient gradient) { _gradient = std::move(gradient); }
  // Metres. Default 0.1.
  float MinVertexDistance() const { return _minVertexDistance; }
  void SetMinVertexDistance(float metres);
  // Most points kept; the oldest go first. [Limits: 2..4096] Default 64. Allocates on change.
  size_t MaxPoints() const { return _capacity; }
  void SetMaxPoints(size_t count);

  const MaterialPtr& GetMaterial() const { return _material; }
  void SetMaterial(MaterialPtr material) { _material = std::move(material); }

  bool Emitting() const { return _emitting; }
  void SetEmitting(bool emitting) { _emitting = emitting; }

  // Forgets every point.
  void Clear();

  size_t PointCount() const { return _count; }
  // i = 0 is the oldest. [Limits: i < PointCount()]
  const Point& PointAt(size_t i) const;
  // The object's world position at the last advance.
  Vec3 HeadPosition() const { return _head; }

  // Called by the RenderRegistry in the Effects phase.
  void Advance(double now);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderRegistry;
  void Push(Vec3 position, double now);

  float _time = 0.5f;
  float _startWidth = 0.3f;
  float _endWidth = 0.0f;
  float _minVertexDistance = 0.1f;
  ColorGradient _gradient;
  MaterialPtr _material;
  bool _emitting = true;
  std::vector<Point> _points;  // ring buffer of _capacity
  size_t _capacity = 64;
  size_t _first = 0;
  size_t _count = 0;
  Vec3 _head{0.0f};
  Vec3 _lastRecorded{0.0f};
  bool _hasLast = false;
  size_t _registryIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
