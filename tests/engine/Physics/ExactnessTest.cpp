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

constexpr double kTolerance = 1e-4;

// Shapes rebuilt from the objects' transforms in double, independently of the world's own.
struct RefShape {
  enum class Kind { Box, Sphere, Capsule } kind;
  dvec3 c;
  glm::dmat3 axes;  // columns: the box's axes
  dvec3 half;
  double r = 0, hs = 0;
  Collider* collider;
};

struct RefHit {
  double t;
  dvec3 normal;
};

dvec3 D(Vec3 v) {
  return dvec3(v);
}

std::vector<RefShape> Reference(PhysicsScene& s) {
  std::vector<RefShape> out;
  std::vector<Engine::GameObject*> roots;
  s.scene.GetRootObjects(roots);
  for (auto* go : roots) {
    auto* col = go->GetComponent<Collider>();
    if (!col || !col->IsActiveAndEnabled()) continue;
    const Engine::Transform& t = go->GetTransform();
    RefShape r{};
    r.collider = col;
    r.c = D(t.Position());
    const dvec3 scale = glm::abs(D(t.LossyScale()));
    if (auto* b = dynamic_cast<Engine::BoxCollider*>(col)) {
      r.kind = RefShape::Kind::Box;
      r.axes = glm::mat3_cast(glm::dquat(t.Rotation()));
      r.half = D(b->Size()) * 0.5 * scale;
    } else if (auto* sp = dynamic_cast<Engine::SphereCollider*>(col)) {
      r.kind = RefShape::Kind::Sphere;
      r.r = double(sp->Radius()) * std::max({scale.x, scale.y, scale.z});
    } else if (auto* cp = dynamic_cast<Engine::CapsuleCollider*>(col)) {
      r.kind = RefShape::Kind::Capsule;
      r.r = double(cp->Radius()) * std::max(scale.x, scale.z);
      r.hs = std::max(0.5 * double(cp->Height()) * scale.y - r.r, 0.0);
    }
    out.push_back(r);
  }
  return out;
}

std::optional<RefHit> RaySphere(dvec3 o, dvec3 d, dvec3 c, double r) {
  const dvec3 m = o - c;
  const double b = glm::dot(m, d);
  const double cc = glm::dot(m, m) - r * r;
  if (cc < 0) return std::nullopt;
  const double disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  const double t = -b - std::sqrt(disc);
  if (t < 0) return std::nullopt;
  return RefHit{t, glm::normalize(o + d * t - c)};
}

std::optional<RefHit> RayShape(const RefShape& s, dvec3 o, dvec3 d) {
  switch (s.kind) {
    case RefShape::Kind::Box: {
      const glm::dmat3 inv = glm::transpose(s.axes);
      const dvec3 lo = inv * (o - s.c);
      const dvec3 ld = inv * d;
      double tn = -1e300, tf = 1e300;
      int axis = -1;
      for (int k = 0; k < 3; ++k) {
        if (ld[k] == 0) {
          if (lo[k] < -s.half[k] || lo[k] > s.half[k]) return std::nullopt;
          continue;
        }
        double t1 = (-s.half[k] - lo[k]) / ld[k], t2 = (s.half[k] - lo[k]) / ld[k];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tn) {
          tn = t1;
          axis = k;
        }
        tf = std::min(tf, t2);
      }
      if (axis < 0 || tn > tf || tn < 0) return std::nullopt;
      return RefHit{tn, s.axes[axis] * (ld[axis] > 0 ? -1.0 : 1.0)};
    }
    case RefShape::Kind::Sphere:
      return RaySphere(o, d, s.c, s.r);
    case RefShape::Kind::Capsule: {
      const dvec3 m = o - s.c;
      const double y = std::clamp(m.y, -s.hs, s.hs);
      if (glm::length(dvec3(m.x, m.y - y, m.z)) < s.r) return std::nullopt;
      std::optional<RefHit> best;
      const double a = d.x * d.x + d.z * d.z;
      if (a > 0) {
        const double b = m.x * d.x + m.z * d.z;
        const double cc = m.x * m.x + m.z * m.z - s.r * s.r;
        const double disc = b * b - a * cc;
        if (disc >= 0) {
          const double t = (-b - std::sqrt(disc)) / a;
          const double hy = m.y + d.y * t;
          if (t >= 0 && hy >= -s.hs && hy <= s.hs)
            best = RefHit{t, glm::normalize(dvec3(m.x + d.x * t, 0, m.z + d.z * t))};
        }
      }
      for (double end : {s.hs, -s.hs}) {
        auto h = RaySphere(o, d, s.c + dvec3(0, end, 0), s.r);
        if (h && (!best || h->t < best->t)) best = h;
      }
      return best;
    }
  }
  return std::nullopt;
}

bool Counts(const RefShape& s, LayerSet layers, QueryTriggers triggers) {
  return layers.Contains(s.collider->Layer()) &&
         (!s.collider->IsTrigger() || triggers == QueryTriggers::Collide);
}

double SphereDistance(const RefShape& s, dvec3 p) {
  switch (s.kind) {
    case RefShape::Kind::Box: {
      const dvec3 q = glm::transpose(s.axes) * (p - s.c);
      return glm::length(q - glm::clamp(q, -s.half, s.half));
    }
    case RefShape::Kind::Sphere:
      return glm::length(p - s.c) - s.r;
    case RefShape::Kind::Capsule: {
      const double y = std::clamp(p.y - s.c.y, -s.hs, s.hs);
      return glm::length(p - (s.c + dvec3(0, y, 0))) - s.r;
    }
  }
  return 0;
}

struct Checker {
  std::vector<RefShape> shapes;
  int mismatches = 0;
  int hits = 0;

  void Ray(PhysicsScene& s, Vec3 origin, Vec3 dir, float maxDist, LayerSet layers,
           QueryTriggers triggers, bool line = false, Vec3 to = {}) {
    RaycastHit hit;
    const bool found = line ? s.world.Linecast(origin, to, hit, layers, triggers)
                            : s.world.Raycast(origin, dir, maxDist, hit, layers, triggers);
    const dvec3 o = D(origin);
    const dvec3 d = line ? glm::normalize(D(to) - o) : glm::normalize(D(dir));
    const double limit = line ? glm::length(D(to) - o) : double(maxDist);
    std::optional<RefHit> best;
    const RefShape* bestShape = nullptr;
    auto refFor = [&](const Collider* c) -> std::optional<RefHit> {
      for (const RefShape& r : shapes)
        if (r.collider == c) return RayShape(r, o, d);
      return std::nullopt;
    };
    for (const RefShape& r : shapes) {
      if (!Counts(r, layers, triggers)) continue;
      auto h = RayShape(r, o, d);
      if (h && h->t <= limit && (!best || h->t < best->t)) {
        best = h;
        bestShape = &r;
      }
    }
    if (found) ++hits;
    const bool nearLimit = best && std::fabs(best->t - limit) < kTolerance;
    if (found != best.has_value() && !nearLimit) {
      ADD_FAILURE() << "hit/miss mismatch from (" << origin.x << "," << origin.y << "," << origin.z
                    << ") dir (" << d.x << "," << d.y << "," << d.z << ") ours " << found
                    << " reference " << (best ? best->t : -1.0);
      ++mismatches;
      return;
    }
    if (!found) {
      EXPECT_EQ(hit.Normal, Vec3(0.0f));
      return;
    }
    if (!best) return;
    if (std::fabs(double(hit.Distance) - best->t) > kTolerance) {
      ADD_FAILURE() << "distance " << hit.Distance << " vs " << best->t;
      ++mismatches;
      return;
    }
    // Another shape at the same distance is as right as the reference's pick.
    std::optional<RefHit> mine = hit.Collider == bestShape->collider ? best : refFor(hit.Collider);
    if (!mine || std::fabs(mine->t - best->t) > kTolerance) {
      ADD_FAILURE() << "collider " << hit.Collider->GetGameObject().Name() << " vs "
                    << bestShape->collider->GetGameObject().Name();
      ++mismatches;
      return;
    }
    if (glm::length(D(hit.Point) - (o + d * best->t)) > kTolerance) {
      ADD_FAILURE() << "point off";
      ++mismatches;
    }
    if (hit.Collider == bestShape->collider && glm::dot(D(hit.Normal), best->normal) < 0.999) {
      ADD_FAILURE() << "normal (" << hit.Normal.x << "," << hit.Normal.y << "," << hit.Normal.z
                    << ") vs (" << best->normal.x << "," << best->normal.y << "," << best->normal.z
                    << ")";
      ++mismatches;
    }
  }

  void Overlap(PhysicsScene& s, Vec3 c, float r, LayerSet layers, QueryTriggers triggers) {
    std::vector<Collider*> found;
    s.world.OverlapSphere(c, r, found, layers, triggers);
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LT(found[i - 1]->Id(), found[i]->Id());
    for (const RefShape& shape : shapes) {
      if (!Counts(shape, layers, triggers)) continue;
      const double dist = SphereDistance(shape, D(c));
      if (std::fabs(dist - double(r)) < kTolerance) continue;  // on the rim: either answer
      const bool expected = dist <= double(r);
      const bool got = std::find(found.begin(), found.end(), shape.collider) != found.end();
      if (expected != got) {
        ADD_FAILURE() << "overlap " << shape.collider->GetGameObject().Name() << " expected "
                      << expected << " distance " << dist << " radius " << r;
        ++mismatches;
      }
    }
  }
};

class Exactness : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Exactness, QueriesMatchTheDoublePrecisionReference) {
  PhysicsScene s;
  PhysicsTest::BuildRandomMaze(s, GetParam());
  Checker check{Reference(s)};
  std::mt19937 rng(GetParam() * 7919u + 1u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
  const LayerSet masks[] = {LayerSet::All(), LayerSet{0}, LayerSet{1, 2}};
  for (int i = 0; i < 3000; ++i) {
    const Vec3 origin(range(-5, 45), range(0.1f, 3.0f), range(-5, 45));
    const float yaw = range(0, 6.2831853f);
    const float pitch = (i % 4 == 0) ? range(-1.2f, 1.2f) : 0.0f;
    const Vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                   std::cos(yaw) * std::cos(pitch));
    const float maxDist =
        (i % 10 == 0) ? std::numeric_limits<float>::infinity() : range(0.5f, 30.0f);
    const LayerSet layers = masks[i % 3];
    const QueryTriggers triggers = (i % 2) ? QueryTriggers::Ignore : QueryTriggers::Collide;
    check.Ray(s, origin, dir, maxDist, layers, triggers);
    const Vec3 to(range(-5, 45), range(0.1f, 3.0f), range(-5, 45));
    check.Ray(s, origin, {}, 0, layers, triggers, true, to);
    if (i % 3 == 0) check.Overlap(s, origin, range(0.0f, 6.0f), layers, triggers);
  }
  EXPECT_EQ(check.mismatches, 0);
  EXPECT_GT(check.hits, 2000);  // the sample does exercise hits, not only misses
}

INSTANTIATE_TEST_SUITE_P(Mazes, Exactness, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
