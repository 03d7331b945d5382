/*
 * Turns a motion and a time into joint angles, walks those angles down each limb to find joint
 * positions, and appends a capsule, ball or crystal to the DrawList for each part. Both models
 * start from StickFor; the monster then overrides some of its angles and blends an attack over
 * them. Parts are laid out in the body's own space, and Builder multiplies in the root, so bob and
 * tilt move the figure as one piece. No state survives a call, so a pose depends on its arguments
 * alone.
 */
#include "backend/FigurePoser.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace Backend {

using Engine::FigureModel;
using Engine::FigureMotion;
using Engine::Mat4;
using Engine::Rgba;
using Engine::Vec3;

namespace {

constexpr float kPi = glm::pi<float>();
constexpr float kTwoPi = glm::two_pi<float>();
// A rim of a few centimetres is a pixel or two from the race camera: enough to lift a pale or
// floor-coloured figure off the floor without looking drawn.
constexpr float kStickOutline = 0.03f;
constexpr float kMonsterOutline = 0.045f;

// A NaN or infinite time would run through floor and sine into the part matrices.
float Safe(float t) {
  return std::isfinite(t) ? t : 0.0f;
}
// Floor rather than truncation makes negative times wrap the same way: -0.25 gives 0.75.
float Fract(float t) {
  return t - std::floor(t);
}

// Direction of a limb hanging from its joint: pitch swings it forward (pi points it straight
// up), roll spreads it sideways (side is -1 for the left limb, +1 for the right).
Vec3 LimbDirection(float pitch, float roll, float side) {
  // The result has length 1 whatever the angles, so callers just multiply it by a bone length.
  // Pitch 0 with roll 0 gives (0, -1, 0), and pitch pi/2 gives (0, 0, 1), straight ahead.
  return {side * std::sin(roll), -std::cos(roll) * std::cos(pitch),
          std::cos(roll) * std::sin(pitch)};
}

// Alpha is left alone, so darkened parts stay as opaque as the rest of the body.
Rgba Shade(Rgba c, float k) {
  return {c.R * k, c.G * k, c.B * k, c.A};
}

// Collects parts given in body space and counts them for the caller. It keeps references to the
// root matrix and the list, so both must outlive it; the pose functions hold the matrix in a local
// for that reason.
class Builder {
 public:
  // `outline`: metres of dark rim round every part (see Surface::outline).
  Builder(const Mat4& root, DrawList& out, float outline)
      : _root(root), _out(out), _outline(outline) {}

  // Stretches a capsule between two joints. The factor 4 suits a capsule of radius 0.25 and height
  // 1, the size MeshData::Capsule builds: a limb radius of 0.1 scales by 0.4, and 0.4 * 0.25 is
  // 0.1 again. The extra 2 * radius in length carries the round ends past both joints, so
  // neighbouring limbs overlap instead of showing a gap.
  void Segment(Vec3 a, Vec3 b, float radius, Rgba color) {
    Vec3 d = b - a;
    const float length = glm::length(d);
    // Joints that coincide have no direction; dividing by their zero distance would fill the
    // matrix with NaN, so such a limb stands upright.
    const Vec3 up = length > 1e-5f ? d / length : Vec3(0.0f, 1.0f, 0.0f);
    // Any basis with y along the limb.
    const Vec3 helper = std::abs(up.y) < 0.95f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    // The cross product shrinks to nothing when the helper is parallel to the limb, so limbs
    // within about 18 degrees of vertical use the x axis as helper instead.
    const Vec3 x = glm::normalize(glm::cross(helper, up));
    // This operand order keeps the basis right-handed; swapping it would mirror the mesh and
    // reverse its winding.
    const Vec3 z = glm::cross(x, up);
    Mat4 m(1.0f);
    m[0] = Engine::Vec4(x * (4.0f * radius), 0.0f);
    m[1] = Engine::Vec4(up * (length + 2.0f * radius), 0.0f);
    m[2] = Engine::Vec4(z * (4.0f * radius), 0.0f);
    m[3] = Engine::Vec4(0.5f * (a + b), 1.0f);
    Add(Builtin(BuiltinMesh::Capsule), m, color, {0.0f, 0.0f, 0.0f, 0.35f});
  }

  void Ball(Vec3 centre, Vec3 size, Rgba color, float gloss = 0.35f) {
    Mat4 m = glm::translate(Mat4(1.0f), centre) * glm::scale(Mat4(1.0f), size);
    Add(Builtin(BuiltinMesh::Sphere), m, color, {0.0f, 0.0f, 0.0f, gloss});
  }

  void Shape(BuiltinMesh mesh, const Mat4& local, Rgba color, Surface s = {}) {
    Add(Builtin(mesh), local, color, s);
  }

  int Count() const { return _count; }

 private:
  void Add(MeshId mesh, const Mat4& local, Rgba color, Surface s) {
    // The builder's rim replaces the outline of whatever surface was passed in, so one figure has
    // one rim width.
    s.Outline = _outline;
    _out.AddMesh(mesh, _root * local, color, s);
    ++_count;
  }
  const Mat4& _root;
  DrawList& _out;
  float _outline;
  int _count = 0;
};

// The defaults are a relaxed stand, so a motion sets only the joints it changes. A positive knee
// folds the shin backwards and a positive elbow brings the forearm forwards, because the pose
// functions subtract the one from the limb's pitch and add the other.
struct StickPose {
  float Bob = 0.0f;   // metres up
  float Lean = 0.0f;  // torso forward, radians
  float Yaw = 0.0f;   // whole body about y, radians
  float Tilt = 0.0f;  // whole body sideways, radians
  float HeadRoll = 0.0f;
  float LegPitch[2] = {0.0f, 0.0f};  // left, right
  float Knee[2] = {0.05f, 0.05f};
  float LegRoll[2] = {0.06f, 0.06f};
  float ArmPitch[2] = {0.0f, 0.0f};
  float ArmRoll[2] = {0.18f, 0.18f};
  float Elbow[2] = {0.2f, 0.2f};
};

// Keeps two clocks: phase wraps every lap and drives looping motions, while once stops at 1 for
// motions that play through and hold. At time 2.25 phase is pi/2 and once is 1. The time must
// already be finite.
StickPose StickFor(FigureMotion action, float time) {
  StickPose p;
  const float phase = Fract(time) * kTwoPi;
  const float once = std::clamp(time, 0.0f, 1.0f);
  switch (action) {
    case FigureMotion::Run:
    case FigureMotion::Walk: {
      const float s = std::sin(phase);
      // The absolute cosine peaks twice a lap, when the legs pass each other, so the body rises
      // once per step.
      p.Bob = 0.06f * std::abs(std::cos(phase));
      p.Lean = 0.22f;
      p.LegPitch[0] = 0.75f * s;
      p.LegPitch[1] = -0.75f * s;
      // The two clamped cosines are never positive together: one knee rests at 0.25 while the
      // other folds, up to 1.15.
      p.Knee[0] = 0.25f + 0.9f * std::max(0.0f, -std::cos(phase));
      p.Knee[1] = 0.25f + 0.9f * std::max(0.0f, std::cos(phase));
      // Each arm opposes the leg on its own side. At a quarter lap the left leg is 0.75 forward
      // and the left arm 0.9 back.
      p.ArmPitch[0] = -0.9f * s;
      p.ArmPitch[1] = 0.9f * s;
      p.Elbow[0] = p.Elbow[1] = 1.3f;
      p.ArmRoll[0] = p.ArmRoll[1] = 0.12f;
      break;
    }
    case FigureMotion::Finish1: {
      // Clamping the sine gives half a lap in the air and half on the ground. At time 0.25 jump is
      // 1 and the legs are straight; from 0.5 to 1 it is 0 and the knees stay bent at 0.6.
      const float jump = std::max(0.0f, std::sin(phase));
      p.Bob = 0.35f * jump;
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * 0.92f;
      p.ArmRoll[0] = p.ArmRoll[1] = 0.45f;
      p.Elbow[0] = p.Elbow[1] = 0.1f;
      p.Knee[0] = p.Knee[1] = 0.6f * (1.0f - jump);
      p.LegPitch[0] = p.LegPitch[1] = 0.3f * (1.0f - jump);
      break;
    }
    case FigureMotion::Finish2: {
      p.ArmPitch[1] = kPi * 0.85f;
      // The raised arm waves twice a lap, its roll running between 0 and 0.7.
      p.ArmRoll[1] = 0.35f + 0.35f * std::sin(phase * 2.0f);
      p.Elbow[1] = 0.4f;
      p.ArmPitch[0] = 0.1f;
      p.Tilt = 0.06f * std::sin(phase);
      p.Bob = 0.03f * std::sin(phase * 2.0f);
      break;
    }
    case FigureMotion::Finish3: {
      // One full turn a lap; the wrap from 2 pi to 0 is the same heading, so no jump shows.
      p.Yaw = phase;
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * 0.5f;
      // A roll this close to pi/2 lays the arms almost along the x axis (the sine of 1.35 is about
      // 0.98), so they spread wide as the body spins.
      p.ArmRoll[0] = p.ArmRoll[1] = 1.35f;
      p.Elbow[0] = p.Elbow[1] = 0.1f;
      p.Bob = 0.08f * std::abs(std::sin(phase * 2.0f));
      p.LegRoll[0] = p.LegRoll[1] = 0.15f;
      break;
    }
    case FigureMotion::Finish4: {
      // Moves the sine into 0..1. At 1 the arms are up at 0.9 pi with elbows at 0.2; at 0 they
      // drop to 0.55 pi with elbows folded to 1.8.
      const float pump = 0.5f + 0.5f * std::sin(phase * 2.0f);
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * (0.55f + 0.35f * pump);
      p.ArmRoll[0] = p.ArmRoll[1] = 0.3f;
      p.Elbow[0] = p.Elbow[1] = 1.6f * (1.0f - pump) + 0.2f;
      p.Bob = 0.12f * pump;
      p.Knee[0] = p.Knee[1] = 0.3f * (1.0f - pump);
      break;
    }
    case FigureMotion::Stunned: {
      p.Tilt = 0.18f * std::sin(phase);
      p.Lean = 0.1f + 0.08f * std::cos(phase);
      // The head runs 0.6 radians ahead of the body's sway, so the two do not swing as one stiff
      // piece.
      p.HeadRoll = 0.5f * std::sin(phase + 0.6f);
      p.ArmPitch[0] = 0.2f * std::sin(phase);
      p.ArmPitch[1] = -0.2f * std::sin(phase);
      p.ArmRoll[0] = p.ArmRoll[1] = 0.5f;
      p.Elbow[0] = p.Elbow[1] = 0.5f;
      p.Knee[0] = p.Knee[1] = 0.35f;
      p.LegRoll[0] = p.LegRoll[1] = 0.14f;
      break;
    }
    case FigureMotion::Fall: {
      // Three flaps a lap; a whole number keeps the motion continuous where phase wraps.
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * 0.8f + 0.3f * std::sin(phase * 3.0f);
      p.ArmRoll[0] = p.ArmRoll[1] = 0.5f;
      p.Knee[0] = p.Knee[1] = 0.6f;
      break;
    }
    case FigureMotion::Land: {
      // Half a sine: 0 at the start, 1 at the middle, 0 at the end. The body sinks 0.25 at time
      // 0.5 and is back at standing height by time 1, while the arms follow once and stay raised.
      const float squat = std::sin(once * kPi);
      p.Bob = -0.25f * squat;
      p.Knee[0] = p.Knee[1] = 1.4f * squat;
      p.LegPitch[0] = p.LegPitch[1] = 0.7f * squat;
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * 0.7f * once;
      p.ArmRoll[0] = p.ArmRoll[1] = 0.8f;
      break;
    }
    case FigureMotion::Attack: {
      p.Lean = 0.4f * std::sin(once * kPi);
      // The arms come down from 0.9 pi to 0.4 pi over the motion and hold there, while the lean
      // peaks halfway and returns to 0.
      p.ArmPitch[0] = p.ArmPitch[1] = kPi * (0.9f - 0.5f * once);
      break;
    }
    case FigureMotion::Idle:
    // A motion without a case of its own gets the idle breathing.
    default: {
      p.Bob = 0.015f * std::sin(phase);
      p.ArmRoll[0] = p.ArmRoll[1] = 0.16f + 0.03f * std::sin(phase);
      break;
    }
  }
  return p;
}

int PoseStickman(const FigurePose& pose, const Mat4& root, Rgba body, DrawList& out) {
  const StickPose p = StickFor(pose.Motion, Safe(pose.Time));
  // Applied right to left: the tilt pivots about the feet, the yaw then turns the tilted body, and
  // the bob lifts the result.
  const Mat4 bodyRoot = root * glm::translate(Mat4(1.0f), Vec3(0.0f, p.Bob, 0.0f)) *
                        glm::rotate(Mat4(1.0f), p.Yaw, Vec3(0, 1, 0)) *
                        glm::rotate(Mat4(1.0f), p.Tilt, Vec3(0, 0, 1));
  Builder b(bodyRoot, out, kStickOutline);
  // Thick enough to stay two pixels wide from the race camera on a phone.
  const float limb = 0.1f;
  // Thigh and shin measure 0.42 and 0.4, so from this height a straight leg ends about 0.04 above
  // the root.
  const Vec3 hip(0.0f, 0.86f, 0.0f);
  const Vec3 spine(0.0f, std::cos(p.Lean), std::sin(p.Lean));
  const Vec3 neck = hip + spine * 0.5f;
  const Vec3 side = {1.0f, 0.0f, 0.0f};
  b.Segment(hip, neck, 0.135f, body);
  // Normalising after the sideways push keeps the head 0.3 from the neck however far it rolls.
  const Vec3 headUp = glm::normalize(spine + Vec3(std::sin(p.HeadRoll) * 0.6f, 0.0f, 0.0f));
  // An oversized head is what makes a stick figure read as one from above.
  b.Ball(neck + headUp * 0.3f, Vec3(0.5f), body, 0.45f);
  // Each joint is the previous one plus a direction times a length, so changing one angle carries
  // everything below it along and the limbs stay connected.
  for (int i = 0; i < 2; ++i) {
    const float s = i == 0 ? -1.0f : 1.0f;
    const Vec3 hipJoint = hip + side * (s * 0.1f);
    const Vec3 thigh = LimbDirection(p.LegPitch[i], p.LegRoll[i], s);
    const Vec3 knee = hipJoint + thigh * 0.42f;
    // In the middle of a landing the pitch is 0.7 and the knee 1.4, so the thigh points 0.7
    // forward and the shin 0.7 back, which leaves the foot almost under the hip.
    const Vec3 shin = LimbDirection(p.LegPitch[i] - p.Knee[i], p.LegRoll[i] * 0.5f, s);
    const Vec3 foot = knee + shin * 0.4f;
    b.Segment(hipJoint, knee, limb, body);
    b.Segment(knee, foot, limb, body);
    const Vec3 shoulder = neck - spine * 0.06f + side * (s * 0.14f);
    const Vec3 upper = LimbDirection(p.ArmPitch[i], p.ArmRoll[i], s);
    const Vec3 elbow = shoulder + upper * 0.3f;
    const Vec3 fore = LimbDirection(p.ArmPitch[i] + p.Elbow[i], p.ArmRoll[i] * 0.7f, s);
    const Vec3 hand = elbow + fore * 0.3f;
    b.Segment(shoulder, elbow, limb * 0.9f, body);
    b.Segment(elbow, hand, limb * 0.9f, body);
  }
  return b.Count();
}

// Borrows the stick figure's angles and adapts them to a heavier body. Yaw, HeadRoll and LegRoll
// are not read here, so a celebration that spins the stick figure does not spin the monster.
int PoseMonster(const FigurePose& pose, const Mat4& root, Rgba body, DrawList& out) {
  StickPose p = StickFor(pose.Motion == FigureMotion::Run ? FigureMotion::Walk : pose.Motion,
                         Safe(pose.Time));
  const float phase = Fract(Safe(pose.Time)) * kTwoPi;
  float squash = 1.0f;
  if (pose.Motion == FigureMotion::Walk || pose.Motion == FigureMotion::Run) {
    // A heavy waddle rather than a run.
    p.Tilt = 0.08f * std::sin(phase);
    p.Lean = 0.1f;
    p.ArmPitch[0] *= 0.4f;
    p.ArmPitch[1] *= 0.4f;
    p.Elbow[0] = p.Elbow[1] = 0.6f;
    p.ArmRoll[0] = p.ArmRoll[1] = 0.45f;
  } else if (pose.Motion == FigureMotion::Land) {
    // The height falls to 0.75 halfway through the landing while the width grows to 1.15, which
    // keeps the volume about the same (0.75 * 1.15 * 1.15 is 0.99).
    squash = 1.0f - 0.25f * std::sin(std::clamp(Safe(pose.Time), 0.0f, 1.0f) * kPi);
  } else if (pose.Motion == FigureMotion::Idle) {
    p.ArmRoll[0] = p.ArmRoll[1] = 0.4f;
    p.Elbow[0] = p.Elbow[1] = 0.5f;
  }
  // Clamp hands NaN straight back, so the weight is tested first; an infinite weight counts as no
  // attack.
  const float attack = std::isfinite(pose.Attack) ? std::clamp(pose.Attack, 0.0f, 1.0f) : 0.0f;
  if (attack > 0.0f) {
    const float t = std::clamp(Safe(pose.AttackTime), 0.0f, 1.0f);
    // The blow falls from 0.95 pi, arms overhead, to 0.35 pi in front.
    const float swing = kPi * (0.95f - 0.6f * t);
    for (int i = 0; i < 2; ++i) {
      // Blends from the base angle towards the attack's: weight 1 replaces it and 0.5 goes
      // halfway. With a base pitch of 0 at the start of the blow, 0.5 gives 0.475 pi.
      p.ArmPitch[i] += (swing - p.ArmPitch[i]) * attack;
      p.ArmRoll[i] += (0.25f - p.ArmRoll[i]) * attack;
      p.Elbow[i] += (0.15f - p.Elbow[i]) * attack;
    }
    // Added on top rather than blended, so the lean of the base motion is kept.
    p.Lean += 0.45f * std::sin(t * kPi) * attack;
  }
  // The squash comes first and its origin is at the feet, so the body flattens towards the floor
  // before it tilts.
  const Mat4 bodyRoot = root * glm::translate(Mat4(1.0f), Vec3(0.0f, p.Bob, 0.0f)) *
                        glm::rotate(Mat4(1.0f), p.Tilt, Vec3(0, 0, 1)) *
                        glm::scale(Mat4(1.0f), Vec3(1.0f + (1.0f - squash) * 0.6f, squash,
                                                    1.0f + (1.0f - squash) * 0.6f));
  Builder b(bodyRoot, out, kMonsterOutline);
  const Rgba dark = Shade(body, 0.55f);
  const Vec3 hip(0.0f, 0.7f, 0.0f);
  const Vec3 spine(0.0f, std::cos(p.Lean), std::sin(p.Lean));
  const Vec3 belly = hip + spine * 0.55f;
  b.Ball(belly, Vec3(1.25f, 1.3f, 1.1f), body, 0.25f);
  const Vec3 head = belly + spine * 0.75f + Vec3(0.0f, 0.0f, 0.08f);
  b.Ball(head, Vec3(0.85f, 0.75f, 0.8f), body, 0.25f);
  // Eyes and horns are what make it read as a monster from the top-down camera.
  const Vec3 facing(0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 2; ++i) {
    const float s = i == 0 ? -1.0f : 1.0f;
    const Vec3 eye = head + Vec3(s * 0.17f, 0.08f, 0.0f) + facing * 0.34f;
    b.Ball(eye, Vec3(0.22f), Rgba(1.0f, 1.0f, 0.97f, 1.0f), 0.6f);
    // The pupil's centre lies inside the eyeball, whose radius is 0.11; 0.08 forward plus its own
    // 0.05 makes it stand out by 0.02.
    b.Ball(eye + facing * 0.08f, Vec3(0.1f), Rgba(0.08f, 0.06f, 0.12f, 1.0f), 0.8f);
    // The minus sign turns each horn away from the middle of the head.
    const Mat4 horn = glm::translate(Mat4(1.0f), head + Vec3(s * 0.26f, 0.32f, -0.02f)) *
                      glm::rotate(Mat4(1.0f), -s * 0.45f, Vec3(0, 0, 1)) *
                      glm::scale(Mat4(1.0f), Vec3(0.22f, 0.42f, 0.22f));
    b.Shape(BuiltinMesh::Crystal, horn, Rgba(0.98f, 0.93f, 0.8f, 1.0f), {0.0f, 0.0f, 1.0f, 0.0f});
    const Vec3 hipJoint = hip + Vec3(s * 0.3f, 0.0f, 0.0f);
    // Pitch and knee are both cut to 0.7, so the short legs take smaller steps with the same
    // timing.
    const Vec3 thigh = LimbDirection(p.LegPitch[i] * 0.7f, 0.12f, s);
    const Vec3 knee = hipJoint + thigh * 0.35f;
    const Vec3 shin = LimbDirection(p.LegPitch[i] * 0.7f - p.Knee[i] * 0.7f, 0.06f, s);
    const Vec3 foot = knee + shin * 0.32f;
    b.Segment(hipJoint, knee, 0.14f, dark);
    b.Segment(knee, foot, 0.14f, dark);
    const Vec3 shoulder = belly + spine * 0.35f + Vec3(s * 0.58f, 0.0f, 0.0f);
    const Vec3 upper = LimbDirection(p.ArmPitch[i], p.ArmRoll[i], s);
    const Vec3 elbow = shoulder + upper * 0.42f;
    const Vec3 fore = LimbDirection(p.ArmPitch[i] + p.Elbow[i], p.ArmRoll[i] * 0.7f, s);
    const Vec3 hand = elbow + fore * 0.42f;
    b.Segment(shoulder, elbow, 0.13f, body);
    b.Segment(elbow, hand, 0.13f, body);
    b.Ball(hand, Vec3(0.3f), dark, 0.2f);
  }
  return b.Count();
}

}  // namespace

int FigurePoser::Pose(FigureModel model, const FigurePose& pose, const Mat4& root, Rgba body,
                      DrawList& out) {
  return model == FigureModel::Monster ? PoseMonster(pose, root, body, out)
                                       : PoseStickman(pose, root, body, out);
}

float FigurePoser::Height(FigureModel model) {
  return model == FigureModel::Monster ? 2.3f : 1.7f;
}

}  // namespace Backend
