/*
 * Decides whether two world shapes overlap, and how far a sphere must move to leave a box.
 * ShapesOverlap picks a test by the pair of kinds; both kinds of box are first brought to one
 * oriented form, so a single separating-axis test serves them. Capsules stand upright along world
 * y, which turns capsule against box into a segment measured in the box's own frame. Nothing here
 * keeps state between calls.
 */
#include "engine/Physics/ShapeGeometry.h"

#include <algorithm>

namespace Engine::detail {

namespace {

// Squared excess of x beyond [-h, h]: x = -3 with h = 2 gives 1, x = 1.5 gives 0.
float OutsideSquared(float x, float h) {
  const float over = std::fabs(x) - h;
  return over > 0.0f ? over * over : 0.0f;
}

float PointBoxDistanceSquared(const Vec3& p, const Vec3& half) {
  return OutsideSquared(p.x, half.x) + OutsideSquared(p.y, half.y) + OutsideSquared(p.z, half.z);
}

// A box as centre, axes and half extents, whatever its kind.
struct Obb {
  Vec3 C;
  Vec3 U[3];
  Vec3 E;
};

Obb ToObb(const WorldShape& s) {
  Obb o;
  o.C = s.Center;
  o.E = s.Half;
  // The world axes stand in here, so Axis is not read for an aligned box.
  if (s.Kind == ShapeKind::AlignedBox) {
    o.U[0] = kVec3Right;
    o.U[1] = kVec3Up;
    o.U[2] = kVec3Forward;
  } else {
    o.U[0] = s.Axis[0];
    o.U[1] = s.Axis[1];
    o.U[2] = s.Axis[2];
  }
  return o;
}

bool ObbOverlap(const Obb& a, const Obb& b) {
  // Separating axes: 3 + 3 face normals and 9 edge cross products. The small slack keeps
  // near-parallel edges (whose cross product is almost zero) from inventing a separation.
  constexpr float kSlack = 1e-6f;
  float r[3][3];
  float ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.U[i], b.U[j]);
      ar[i][j] = std::fabs(r[i][j]) + kSlack;
    }
  const Vec3 d = b.C - a.C;
  // The centre offset in a's frame; all the tests below work from it and r.
  const float t[3] = {glm::dot(d, a.U[0]), glm::dot(d, a.U[1]), glm::dot(d, a.U[2])};
  for (int i = 0; i < 3; ++i) {
    const float ra = a.E[i];
    const float rb = b.E[0] * ar[i][0] + b.E[1] * ar[i][1] + b.E[2] * ar[i][2];
    // Strictly greater, so boxes that just touch count as overlapping.
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.E[0] * ar[0][j] + a.E[1] * ar[1][j] + a.E[2] * ar[2][j];
    const float rb = b.E[j];
    const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      // The axis is a.U[i] x b.U[j], so extents i of a and j of b drop out. It is not normalised,
      // which is harmless because both sides of the comparison scale alike.
      const float ra = a.E[i1] * ar[i2][j] + a.E[i2] * ar[i1][j];
      const float rb = b.E[j1] * ar[i][j2] + b.E[j2] * ar[i][j1];
      const float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tl) > ra + rb) return false;
    }
  }
  return true;
}

Vec3 ToLocal(const Obb& o, const Vec3& p) {
  const Vec3 m = p - o.C;
  return Vec3(glm::dot(m, o.U[0]), glm::dot(m, o.U[1]), glm::dot(m, o.U[2]));
}

Vec3 DirToLocal(const Obb& o, const Vec3& v) {
  return Vec3(glm::dot(v, o.U[0]), glm::dot(v, o.U[1]), glm::dot(v, o.U[2]));
}

bool CapsuleBoxOverlap(const WorldShape& capsule, const WorldShape& box) {
  const Obb o = ToObb(box);
  const Vec3 bottom = capsule.Center - Vec3(0.0f, capsule.HalfSegment, 0.0f);
  const Vec3 a = ToLocal(o, bottom);
  // Spans the whole core segment, so t = 0 is its bottom and t = 1 its top.
  const Vec3 d = DirToLocal(o, Vec3(0.0f, 2.0f * capsule.HalfSegment, 0.0f));
  return SegmentBoxDistanceSquared(a, d, o.E) <= capsule.Radius * capsule.Radius;
}

bool CapsuleCapsuleOverlap(const WorldShape& a, const WorldShape& b) {
  const float dx = a.Center.x - b.Center.x;
  const float dz = a.Center.z - b.Center.z;
  // Height between the two core segments, zero when they share some y: centres 5 apart with half
  // segments 1 and 2 leave 2.
  const float gap =
      std::fmax(std::fabs(a.Center.y - b.Center.y) - a.HalfSegment - b.HalfSegment, 0.0f);
  const float rr = a.Radius + b.Radius;
  return dx * dx + dz * dz + gap * gap <= rr * rr;
}

bool IsBox(const WorldShape& s) {
  return s.Kind == ShapeKind::AlignedBox || s.Kind == ShapeKind::Box;
}

}  // namespace

float SegmentBoxDistanceSquared(const Vec3& a, const Vec3& d, const Vec3& half) {
  // Room for both ends and at most two face crossings on each of three axes.
  float ts[8];
  int n = 0;
  ts[n++] = 0.0f;
  ts[n++] = 1.0f;
  for (int k = 0; k < 3; ++k) {
    // A segment parallel to this slab never crosses its faces, and dividing would give infinity or
    // NaN.
    if (d[k] == 0.0f) continue;
    const float t0 = (-half[k] - a[k]) / d[k];
    const float t1 = (half[k] - a[k]) / d[k];
    if (t0 > 0.0f && t0 < 1.0f) ts[n++] = t0;
    if (t1 > 0.0f && t1 < 1.0f) ts[n++] = t1;
  }
  std::sort(ts, ts + n);
  float best = std::fmin(PointBoxDistanceSquared(a, half), PointBoxDistanceSquared(a + d, half));
  for (int i = 0; i + 1 < n; ++i) {
    const float lo = ts[i];
    const float hi = ts[i + 1];
    // Equal crossings, as at an edge or corner, leave an empty piece.
    if (!(hi > lo)) continue;
    const float mid = 0.5f * (lo + hi);
    // On this piece every axis stays below, inside or above its slab; the sum of the squared
    // excesses is one quadratic A t^2 + B t + C.
    float qa = 0.0f;
    float qb = 0.0f;
    for (int k = 0; k < 3; ++k) {
      // No face is crossed within a piece, so its middle tells the side for the whole of it.
      const float x = a[k] + d[k] * mid;
      float bound;
      if (x < -half[k]) {
        bound = -half[k];
      } else if (x > half[k]) {
        bound = half[k];
      } else {
        continue;
      }
      const float e = a[k] - bound;
      qa += d[k] * d[k];
      qb += 2.0f * d[k] * e;
    }
    // With qa zero the distance is constant along the piece, so either end will do.
    float t = lo;
    // The parabola's lowest point, held to the piece. For half = 1, a = -3, d = 1 on one axis: qa
    // = 1, qb = -4, t = 2 is cut to 1, giving a squared distance of 1.
    if (qa > 0.0f) t = std::fmin(std::fmax(-qb / (2.0f * qa), lo), hi);
    best = std::fmin(best, PointBoxDistanceSquared(a + d * t, half));
  }
  return best;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  if (!a.Finite || !b.Finite) return false;
  // Spheres are taken out first, so the tests below see only capsules and boxes.
  if (a.Kind == ShapeKind::Sphere) return SphereOverlapsShape(b, a.Center, a.Radius);
  if (b.Kind == ShapeKind::Sphere) return SphereOverlapsShape(a, b.Center, b.Radius);
  if (a.Kind == ShapeKind::Capsule && b.Kind == ShapeKind::Capsule)
    return CapsuleCapsuleOverlap(a, b);
  if (a.Kind == ShapeKind::Capsule) return CapsuleBoxOverlap(a, b);
  if (b.Kind == ShapeKind::Capsule) return CapsuleBoxOverlap(b, a);
  if (IsBox(a) && IsBox(b)) return ObbOverlap(ToObb(a), ToObb(b));
  return false;
}

bool SpherePushOut(const WorldShape& box, const Vec3& c, float r, Vec3& push) {
  if (!IsBox(box) || !box.Finite) return false;
  const Obb o = ToObb(box);
  const Vec3 q = ToLocal(o, c);
  Vec3 local(0.0f);
  // This case must come apart: with the centre inside, diff below would be zero and give no
  // direction.
  if (std::fabs(q.x) <= o.E.x && std::fabs(q.y) <= o.E.y && std::fabs(q.z) <= o.E.z) {
    // Centre inside: out through the nearest face.
    int axis = 0;
    float depth = o.E.x - std::fabs(q.x);
    for (int k = 1; k < 3; ++k) {
      const float dk = o.E[k] - std::fabs(q[k]);
      // Strictly less, so equal depths keep the earlier axis, x first.
      if (dk < depth) {
        depth = dk;
        axis = k;
      }
    }
    // Depth reaches the face and r clears it: half 1, q.x 0.75, r 0.5 moves by 0.75 to 1.5.
    local[axis] = (q[axis] < 0.0f ? -1.0f : 1.0f) * (depth + r);
  } else {
    const Vec3 diff = q - ClampToBox(q, o.E);
    const float d2 = glm::dot(diff, diff);
    // push is left unwritten on this return, as for a shape that is not a box.
    if (!(d2 < r * r)) return false;
    const float dist = std::sqrt(d2);
    // Lengthens the offset from the closest point to exactly r: dist 0.25 with r 0.5 moves the
    // centre 0.25 further out.
    local = diff * ((r - dist) / dist);
  }
  push = o.U[0] * local.x + o.U[1] * local.y + o.U[2] * local.z;
  return true;
}

}  // namespace Engine::detail
