// Raycast, linecast and sphere overlap against a brute-force double-precision reference over
// random mazes: no mismatch beyond 1e-4 m.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "RandomMaze.h"
#include "engine/Physics/WorldShape.h"

namespace {

using Engine::Collider;
using Engine::LayerSet;
using Engine::QueryTriggers;
using Engine::RaycastHit;
using Engine::Vec3;
using glm::dvec3;
using PhysicsTest::PhysicsScene;

// Metres, used both as the allowed error and as the band around a limit where float rounding may
// decide either way.
constexpr double kTolerance = 1e-4;

// Shapes rebuilt from the objects' transforms in double, independently of the world's own.
struct RefShape {
  enum class Kind { Box, Sphere, Capsule } Kind;
  dvec3 C;
  glm::dmat3 Axes;  // columns: the box's axes
  dvec3 Half;
  double R = 0, Hs = 0;
  Engine::Collider* Collider;
};

// T is a distance in metres because the ray directions given to the reference are unit length.
struct RefHit {
  double T;
  dvec3 Normal;
};

dvec3 D(Vec3 v) {
  return dvec3(v);
}

// Looks at root objects only and takes one collider from each, centred on its transform. The
// result is a snapshot, so it must be rebuilt if the scene changes.
std::vector<RefShape> Reference(PhysicsScene& s) {
  std::vector<RefShape> out;
  std::vector<Engine::GameObject*> roots;
  s.Scene.GetRootObjects(roots);
  for (auto* go : roots) {
    auto* col = go->GetComponent<Collider>();
    if (!col || !col->IsActiveAndEnabled()) continue;
    const Engine::Transform& t = go->GetTransform();
    RefShape r{};
    r.Collider = col;
    r.C = D(t.Position());
    // A mirrored object has negative scale, but extents and radii must stay positive: size 1 at
    // scale -2 gives a half extent of 1.
    const dvec3 scale = glm::abs(D(t.LossyScale()));
    if (auto* b = dynamic_cast<Engine::BoxCollider*>(col)) {
      r.Kind = RefShape::Kind::Box;
      r.Axes = glm::mat3_cast(glm::dquat(t.Rotation()));
      r.Half = D(b->Size()) * 0.5 * scale;
    } else if (auto* sp = dynamic_cast<Engine::SphereCollider*>(col)) {
      r.Kind = RefShape::Kind::Sphere;
      // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
      // (1, 3, 2) becomes 1.5.
      r.R = double(sp->Radius()) * std::max({scale.x, scale.y, scale.z});
    } else if (auto* cp = dynamic_cast<Engine::CapsuleCollider*>(col)) {
      r.Kind = RefShape::Kind::Capsule;
      r.R = double(cp->Radius()) * std::max(scale.x, scale.z);
      // Half the length of the segment between the cap centres. Height 2 and radius 0.5 give 0.5;
      // a height below twice the radius clamps to 0, leaving a sphere. The segment is always along
      // world y, as rotation is not applied to capsules here.
      r.Hs = std::max(0.5 * double(cp->Height()) * scale.y - r.R, 0.0);
    }
    out.push_back(r);
  }
  return out;
}

// Solves the quadratic for a unit direction d, so its leading factor is 1. From 5 m away, straight
// at a sphere of radius 1: b = -5, cc = 24, disc = 1 and t = 4.
std::optional<RefHit> RaySphere(dvec3 o, dvec3 d, dvec3 c, double r) {
  const dvec3 m = o - c;
  const double b = glm::dot(m, d);
  const double cc = glm::dot(m, m) - r * r;
  // A ray that starts inside a shape does not hit it; the box and capsule cases keep the same
  // rule.
  if (cc < 0) return std::nullopt;
  const double disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  const double t = -b - std::sqrt(disc);
  // With the origin outside, both roots have the same sign, so a negative one means the sphere is
  // behind.
  if (t < 0) return std::nullopt;
  return RefHit{t, glm::normalize(o + d * t - c)};
}

std::optional<RefHit> RayShape(const RefShape& s, dvec3 o, dvec3 d) {
  switch (s.Kind) {
    case RefShape::Kind::Box: {
      // The axes are orthonormal, so the transpose is the inverse and distances along the ray are
      // unchanged in box space.
      const glm::dmat3 inv = glm::transpose(s.Axes);
      const dvec3 lo = inv * (o - s.C);
      const dvec3 ld = inv * d;
      double tn = -1e300, tf = 1e300;
      int axis = -1;
      for (int k = 0; k < 3; ++k) {
        // A ray parallel to a slab never crosses its planes; dividing would give infinities, or
        // NaN for an origin on a plane.
        if (ld[k] == 0) {
          if (lo[k] < -s.Half[k] || lo[k] > s.Half[k]) return std::nullopt;
          continue;
        }
        double t1 = (-s.Half[k] - lo[k]) / ld[k], t2 = (s.Half[k] - lo[k]) / ld[k];
        if (t1 > t2) std::swap(t1, t2);
        // The last slab entered gives both the hit distance and the face that was hit.
        if (t1 > tn) {
          tn = t1;
          axis = k;
        }
        tf = std::min(tf, t2);
      }
      // A negative entry covers both a box behind the origin and an origin inside it.
      if (axis < 0 || tn > tf || tn < 0) return std::nullopt;
      // The normal faces against the ray: travelling towards +x enters through the -x face.
      return RefHit{tn, s.Axes[axis] * (ld[axis] > 0 ? -1.0 : 1.0)};
    }
    case RefShape::Kind::Sphere:
      return RaySphere(o, d, s.C, s.R);
    case RefShape::Kind::Capsule: {
      const dvec3 m = o - s.C;
      const double y = std::clamp(m.y, -s.Hs, s.Hs);
      // Measures from the nearest point of the inner segment, which covers the side and both caps
      // in one test.
      if (glm::length(dvec3(m.x, m.y - y, m.z)) < s.R) return std::nullopt;
      std::optional<RefHit> best;
      const double a = d.x * d.x + d.z * d.z;
      // A vertical ray cannot cross the side, so only the caps can be hit.
      if (a > 0) {
        const double b = m.x * d.x + m.z * d.z;
        const double cc = m.x * m.x + m.z * m.z - s.R * s.R;
        const double disc = b * b - a * cc;
        if (disc >= 0) {
          const double t = (-b - std::sqrt(disc)) / a;
          const double hy = m.y + d.y * t;
          // The quadratic describes an endless cylinder; crossings above or below the segment
          // belong to the caps.
          if (t >= 0 && hy >= -s.Hs && hy <= s.Hs)
            best = RefHit{t, glm::normalize(dvec3(m.x + d.x * t, 0, m.z + d.z * t))};
        }
      }
      // Full spheres are tested, but their parts inside the capsule lie behind its surface, so the
      // nearest hit is still the true one.
      for (double end : {s.Hs, -s.Hs}) {
        auto h = RaySphere(o, d, s.C + dvec3(0, end, 0), s.R);
        if (h && (!best || h->T < best->T)) best = h;
      }
      return best;
    }
  }
  return std::nullopt;
}

bool Counts(const RefShape& s, LayerSet layers, QueryTriggers triggers) {
  return layers.Contains(s.Collider->Layer()) &&
         (!s.Collider->IsTrigger() || triggers == QueryTriggers::Collide);
}

// Negative inside a sphere or capsule but 0 inside a box. Both compare correctly with a radius
// that is not negative.
double SphereDistance(const RefShape& s, dvec3 p) {
  switch (s.Kind) {
    case RefShape::Kind::Box: {
      const dvec3 q = glm::transpose(s.Axes) * (p - s.C);
      return glm::length(q - glm::clamp(q, -s.Half, s.Half));
    }
    case RefShape::Kind::Sphere:
      return glm::length(p - s.C) - s.R;
    case RefShape::Kind::Capsule: {
      const double y = std::clamp(p.y - s.C.y, -s.Hs, s.Hs);
      return glm::length(p - (s.C + dvec3(0, y, 0))) - s.R;
    }
  }
  return 0;
}

// Shapes must come from the same scene that is passed to Ray and Overlap. The counters add up over
// all calls.
struct Checker {
  std::vector<RefShape> Shapes;
  int Mismatches = 0;
  int Hits = 0;

  // With line set, the cast goes from origin to to, and dir and maxDist are ignored.
  void Ray(PhysicsScene& s, Vec3 origin, Vec3 dir, float maxDist, LayerSet layers,
           QueryTriggers triggers, bool line = false, Vec3 to = {}) {
    RaycastHit hit;
    const bool found = line ? s.World.Linecast(origin, to, hit, layers, triggers)
                            : s.World.Raycast(origin, dir, maxDist, hit, layers, triggers);
    const dvec3 o = D(origin);
    // Normalized again in double, since a float direction is only roughly unit length and the
    // error would grow with distance.
    const dvec3 d = line ? glm::normalize(D(to) - o) : glm::normalize(D(dir));
    const double limit = line ? glm::length(D(to) - o) : double(maxDist);
    std::optional<RefHit> best;
    const RefShape* bestShape = nullptr;
    auto refFor = [&](const Collider* c) -> std::optional<RefHit> {
      for (const RefShape& r : Shapes)
        if (r.Collider == c) return RayShape(r, o, d);
      return std::nullopt;
    };
    for (const RefShape& r : Shapes) {
      if (!Counts(r, layers, triggers)) continue;
      auto h = RayShape(r, o, d);
      if (h && h->T <= limit && (!best || h->T < best->T)) {
        best = h;
        bestShape = &r;
      }
    }
    if (found) ++Hits;
    // A reference hit this close to the ray's end may be cut off by float rounding, so missing it
    // is not counted. An infinite limit is never near.
    const bool nearLimit = best && std::fabs(best->T - limit) < kTolerance;
    if (found != best.has_value() && !nearLimit) {
      ADD_FAILURE() << "hit/miss mismatch from (" << origin.x << "," << origin.y << "," << origin.z
                    << ") dir (" << d.x << "," << d.y << "," << d.z << ") ours " << found
                    << " reference " << (best ? best->T : -1.0);
      ++Mismatches;
      return;
    }
    if (!found) {
      // A miss must leave the normal at zero.
      EXPECT_EQ(hit.Normal, Vec3(0.0f));
      return;
    }
    if (!best) return;
    if (std::fabs(double(hit.Distance) - best->T) > kTolerance) {
      ADD_FAILURE() << "distance " << hit.Distance << " vs " << best->T;
      ++Mismatches;
      return;
    }
    // Another shape at the same distance is as right as the reference's pick.
    std::optional<RefHit> mine = hit.Collider == bestShape->Collider ? best : refFor(hit.Collider);
    if (!mine || std::fabs(mine->T - best->T) > kTolerance) {
      ADD_FAILURE() << "collider " << hit.Collider->GetGameObject().Name() << " vs "
                    << bestShape->Collider->GetGameObject().Name();
      ++Mismatches;
      return;
    }
    if (glm::length(D(hit.Point) - (o + d * best->T)) > kTolerance) {
      ADD_FAILURE() << "point off";
      ++Mismatches;
    }
    // A tied shape may have a different normal, so only the same collider is compared. A dot
    // product of 0.999 allows about 2.6 degrees.
    if (hit.Collider == bestShape->Collider && glm::dot(D(hit.Normal), best->Normal) < 0.999) {
      ADD_FAILURE() << "normal (" << hit.Normal.x << "," << hit.Normal.y << "," << hit.Normal.z
                    << ") vs (" << best->Normal.x << "," << best->Normal.y << "," << best->Normal.z
                    << ")";
      ++Mismatches;
    }
  }

  void Overlap(PhysicsScene& s, Vec3 c, float r, LayerSet layers, QueryTriggers triggers) {
    std::vector<Collider*> found;
    s.World.OverlapSphere(c, r, found, layers, triggers);
    // Results must come in strictly rising id order, which also rules out duplicates.
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LT(found[i - 1]->Id(), found[i]->Id());
    for (const RefShape& shape : Shapes) {
      if (!Counts(shape, layers, triggers)) continue;
      const double dist = SphereDistance(shape, D(c));
      if (std::fabs(dist - double(r)) < kTolerance) continue;  // on the rim: either answer
      const bool expected = dist <= double(r);
      const bool got = std::find(found.begin(), found.end(), shape.Collider) != found.end();
      if (expected != got) {
        ADD_FAILURE() << "overlap " << shape.Collider->GetGameObject().Name() << " expected "
                      << expected << " distance " << dist << " radius " << r;
        ++Mismatches;
      }
    }
  }
};

class Exactness : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Exactness, QueriesMatchTheDoublePrecisionReference) {
  PhysicsScene s;
  PhysicsTest::BuildRandomMaze(s, GetParam());
  Checker check{Reference(s)};
  // Derived from the maze's seed, so a failing case repeats on the next run.
  std::mt19937 rng(GetParam() * 7919u + 1u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
  const LayerSet masks[] = {LayerSet::All(), LayerSet{0}, LayerSet{1, 2}};
  // Each round makes one raycast and one linecast, so a maze gets 6000 casts, and 1000 overlaps.
  for (int i = 0; i < 3000; ++i) {
    const Vec3 origin(range(-5, 45), range(0.1f, 3.0f), range(-5, 45));
    const float yaw = range(0, 6.2831853f);
    // Three rays in four are exactly level, with a y of 0, which exercises the parallel-slab case;
    // the rest tilt by up to 1.2 radians.
    const float pitch = (i % 4 == 0) ? range(-1.2f, 1.2f) : 0.0f;
    const Vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                   std::cos(yaw) * std::cos(pitch));
    const float maxDist =
        (i % 10 == 0) ? std::numeric_limits<float>::infinity() : range(0.5f, 30.0f);
    const LayerSet layers = masks[i % 3];
    // Masks cycle by three and triggers by two, so six rounds cover every pairing.
    const QueryTriggers triggers = (i % 2) ? QueryTriggers::Ignore : QueryTriggers::Collide;
    check.Ray(s, origin, dir, maxDist, layers, triggers);
    const Vec3 to(range(-5, 45), range(0.1f, 3.0f), range(-5, 45));
    check.Ray(s, origin, {}, 0, layers, triggers, true, to);
    if (i % 3 == 0) check.Overlap(s, origin, range(0.0f, 6.0f), layers, triggers);
  }
  EXPECT_EQ(check.Mismatches, 0);
  EXPECT_GT(check.Hits, 2000);  // the sample does exercise hits, not only misses
}

INSTANTIATE_TEST_SUITE_P(Mazes, Exactness, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
