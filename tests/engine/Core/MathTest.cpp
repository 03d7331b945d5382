/*
 * Checks the math helpers against values that can be worked out by hand: rounding, rotations,
 * slerps, curves, gradients, layer masks and hex colours. Several rotation tests turn a known axis
 * and compare the resulting vector, because two quaternions of opposite sign are the same
 * rotation. Tolerances absorb rounding, while exact comparison is kept for results that must not
 * drift, such as the fallbacks for zero vectors and empty curves. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/Math/ColorGradient.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/MathUtil.h"

namespace {

using namespace Engine;
using namespace Engine::Math;

// Compares component by component, so eps bounds each axis, not the distance. A failure is
// reported at these lines, not at the caller's.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, RoundsHalvesToEvenAndGuardsNonFinite) {
  struct Case {
    double In;
    int Out;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values beyond the int range
  // saturate at its nearer end, since converting them directly would be undefined.
  const Case cases[] = {{2.5, 2},
                        {3.5, 4},
                        {-2.5, -2},
                        {0.5, 0},
                        {1.5, 2},
                        {2.4999, 2},
                        {2.51, 3},
                        {-0.6, -1},
                        {7.0, 7},
                        {1e20, 2147483647},
                        {-1e20, -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.In), c.Out) << c.In;
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::infinity()), 2147483647);
  EXPECT_EQ(RoundToInt(0.8f * 10.0f), 8);
}

TEST(Math, YawConventionAndEulerRoundTrip) {
  // +90 degrees about +y turns +z into +x.
  ExpectNear(AngleAxis(90, kVec3Up) * kVec3Forward, {1, 0, 0});
  ExpectNear(FromEuler({0, 90, 0}) * kVec3Forward, {1, 0, 0});
  // z first, then x, then y.
  const Quat q = FromEuler({30, 45, 60});
  const Quat expected =
      AngleAxis(45, kVec3Up) * AngleAxis(30, kVec3Right) * AngleAxis(60, kVec3Forward);
  // q and -q turn vectors alike, so the dot product of equal rotations may be 1 or -1; abs accepts
  // both.
  EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-5f);
  ExpectNear(ToEuler(q), {30, 45, 60}, 1e-3f);
  // Angles come back wrapped into one positive turn: -10 becomes 350 and 370 becomes 10.
  ExpectNear(ToEuler(FromEuler({-10, 370, 0})), {350, 10, 0}, 1e-3f);
}

// The view fields take the heading alone; it must be ToEuler's to the bit, turned any way.
TEST(Math, HeadingIsToEulersYToTheBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> part(-1.0f, 1.0f);
  std::vector<Quat> turns = {QuatIdentity(),           FromEuler({0, 90, 0}),
                             FromEuler({0, 180, 0}),   FromEuler({90, 0, 0}),
                             FromEuler({0, -0.0f, 0}), Quat(-1.0f, 0.0f, 0.0f, 0.0f)};
  // These quaternions are not normalised, so the two functions must agree on inputs that are not
  // pure rotations too.
  for (int i = 0; i < 2000; ++i) turns.emplace_back(part(rng), part(rng), part(rng), part(rng));
  for (const Quat& q : turns) {
    const float heading = ToHeading(q), y = ToEuler(q).y;
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal, and lets identical NaNs
    // match, which == would reject.
    EXPECT_EQ(std::memcmp(&heading, &y, sizeof y), 0) << heading << " against " << y;
  }
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
  const Quat q = LookRotation({1, 0, 0}, kVec3Up);
  ExpectNear(q * kVec3Forward, {1, 0, 0});
  ExpectNear(q * kVec3Up, {0, 1, 0});
  ExpectNear(LookRotation({0, -1, 0}) * kVec3Forward, {0, -1, 0});  // parallel to up: still valid
  EXPECT_EQ(LookRotation({0, 0, 0}), QuatIdentity());
}

TEST(Math, AngleBetweenVectors) {
  EXPECT_NEAR(Angle({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle({1, 0, 0}, {-2, 0, 0}), 180.0f, 1e-4f);
  // A zero vector has no direction; the result is exactly 0, not the NaN that dividing by its
  // length would give.
  EXPECT_EQ(Angle({0, 0, 0}, {1, 0, 0}), 0.0f);
}

TEST(Math, PositionSlerpTurnsDirectionAndInterpolatesLength) {
  // From 10 m along +x to 20 m along +z: half-way is 15 m at 45 degrees, on an arc.
  const Vec3 mid = Slerp(Vec3{10, 0, 0}, Vec3{0, 0, 20}, 0.5f);
  EXPECT_NEAR(glm::length(mid), 15.0f, 1e-4f);
  EXPECT_NEAR(Angle(mid, {1, 0, 0}), 45.0f, 1e-3f);
  ExpectNear(Slerp(Vec3{10, 0, 0}, Vec3{0, 0, 20}, 1.0f), {0, 0, 20});
  ExpectNear(Slerp(Vec3{10, 0, 0}, Vec3{0, 0, 20}, 0.0f), {10, 0, 0});
  // Opposite directions still give a finite point at the interpolated length.
  const Vec3 opposite = Slerp(Vec3{1, 0, 0}, Vec3{-3, 0, 0}, 0.5f);
  // Length goes from 1 to 3, so half-way is 2. The direction is left unchecked because opposite
  // vectors do not determine a plane to turn in.
  EXPECT_NEAR(glm::length(opposite), 2.0f, 1e-4f);
  // From the origin it degenerates to a straight line.
  ExpectNear(Slerp(Vec3{0, 0, 0}, Vec3{0, 0, 4}, 0.25f), {0, 0, 1});
}

TEST(Math, QuaternionSlerp) {
  const Quat a = QuatIdentity();
  const Quat b = AngleAxis(90, kVec3Up);
  ExpectNear(Slerp(a, b, 0.5f) * kVec3Forward, AngleAxis(45, kVec3Up) * kVec3Forward);
}

TEST(Math, FloatCurveHermiteSegments) {
  // Keys (0, 1), (0.5, 3), (1, 0.3) with flat tangents: values at keys exact, smooth between.
  FloatCurve curve({{0, 1, 0, 0}, {0.5f, 3, 0, 0}, {1, 0.3f, 0, 0}});
  EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 3.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.3f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 2.0f);  // flat Hermite is symmetric at mid-segment
  EXPECT_FLOAT_EQ(curve.Evaluate(-1.0f), 1.0f);  // clamped before and after
  EXPECT_FLOAT_EQ(curve.Evaluate(1.04f), 0.3f);
  // Linear tangents reproduce a line.
  FloatCurve line = FloatCurve::Linear(0, 0, 2, 4);
  EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);
  // Keys are copyable and editable without touching the original.
  FloatCurve copy(curve.Keys());
  // k is a copy of the key, so changing it has no effect on the curve until MoveKey writes it
  // back.
  auto k = copy.Keys()[1];
  k.Value += 2.0f;
  copy.MoveKey(1, k);
  EXPECT_FLOAT_EQ(copy.Evaluate(0.5f), 5.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 3.0f);
  EXPECT_EQ(FloatCurve().Evaluate(0.3f), 0.0f);
}

TEST(Math, ColorGradientBlendsColourAndAlphaKeysSeparately) {
  // Red at 0 fades to blue at 1, while alpha falls from 1 to 0 by 0.5. At 0.25 alpha is therefore
  // half-way, though the colour is only a quarter along.
  ColorGradient g({{0, 1, 0, 0}, {1, 0, 0, 1}}, {{0, 1}, {0.5f, 0}});
  const Rgba mid = g.Evaluate(0.5f);
  EXPECT_FLOAT_EQ(mid.R, 0.5f);
  EXPECT_FLOAT_EQ(mid.B, 0.5f);
  EXPECT_FLOAT_EQ(mid.A, 0.0f);
  EXPECT_FLOAT_EQ(g.Evaluate(0.25f).A, 0.5f);
  EXPECT_FLOAT_EQ(g.Evaluate(2.0f).B, 1.0f);
  EXPECT_EQ(ColorGradient().Evaluate(0.3f), Rgba(1, 1, 1, 1));
}

TEST(Math, LayerSets) {
  constexpr LayerSet kS{0, 12, 31};
  EXPECT_TRUE(kS.Contains(12));
  EXPECT_FALSE(kS.Contains(11));
  // 32 and -1 name no bit of the mask. They must be rejected before any shift, because shifting a
  // 32-bit value by them is undefined.
  EXPECT_FALSE(kS.Contains(32));
  EXPECT_FALSE(kS.Contains(-1));
  EXPECT_EQ(kS.Mask(), (1u << 0) | (1u << 12) | (1u << 31));
  EXPECT_EQ(kS.Without(12).With(3), (LayerSet{0, 3, 31}));
}

TEST(Math, HexColours) {
  Rgba c;
  // Stops the test on failure, since the channels below mean nothing unless parsing succeeded. The
  // pairs are red, green, blue, alpha: 80 is 128 and 40 is 64.
  ASSERT_TRUE(Rgba::FromHex("#ff800040", c));
  EXPECT_FLOAT_EQ(c.R, 1.0f);
  EXPECT_NEAR(c.G, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(c.A, 64.0f / 255.0f, 1e-6f);
  EXPECT_FALSE(Rgba::FromHex("ff8000", c));
  EXPECT_FALSE(Rgba::FromHex("#ff80zz", c));
}

}  // namespace
