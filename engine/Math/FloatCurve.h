#pragma once
// Authored curve through key points, evaluated as cubic Hermite segments between neighbouring
// keys using each key's out-tangent and the next key's in-tangent (slopes in value per second).
// Before the first key and after the last one the end values hold. Keys are copyable and
// editable; the list is kept sorted by time.
#include <cstddef>
#include <vector>

namespace Engine {

class FloatCurve {
 public:
  struct Key {
    float Time = 0.0f;
    float Value = 0.0f;
    float InTangent = 0.0f;
    float OutTangent = 0.0f;
  };

  FloatCurve() = default;
  explicit FloatCurve(std::vector<Key> keys);
  // Keys whose tangents are chosen so the curve runs smoothly through the points
  // (Catmull-Rom style slopes, flat at the ends).
  static FloatCurve Smooth(std::vector<Key> points);
  static FloatCurve Linear(float t0, float v0, float t1, float v1);
  static FloatCurve Constant(float value);

  float Evaluate(float time) const;  // 0 when the curve has no keys

  const std::vector<Key>& Keys() const { return _keys; }
  void SetKeys(std::vector<Key> keys);
  void AddKey(Key key);
  void MoveKey(size_t index, Key key);
  size_t Length() const { return _keys.size(); }
  float FirstTime() const;
  float LastTime() const;

 private:
  void Sort();
  std::vector<Key> _keys;
};

}  // namespace Engine
