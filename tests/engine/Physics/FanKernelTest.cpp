// Every copy of the view fan's kernels (four and eight lanes) against the plain scalar one, bit
// for bit, on the same inputs: awkward directions, lengths that are not whole groups of lanes,
// and fans that wrap past the zero of the angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Physics/FanKernels.h"

namespace {

using Engine::RaycastCommand;
using Engine::Vec3;
using Engine::detail::CanRun;
using Engine::detail::CastFlatFan;
using Engine::detail::CommandRays;
using Engine::detail::FanEnd;
using Engine::detail::FanPath;
using Engine::detail::FanRaySummary;
using Engine::detail::FanScratch;
using Engine::detail::FlatRays;
using Engine::detail::WriteFlatEnds;
using Engine::detail::WriteFlatHits;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const char* Name(FanPath p) {
  return p == FanPath::Scalar ? "scalar" : (p == FanPath::Lanes4 ? "4 lanes" : "8 lanes");
}

// The vector paths to hold against the scalar one; eight lanes only where the CPU has AVX2.
std::vector<FanPath> VectorPaths() {
  std::vector<FanPath> paths;
  for (FanPath p : {FanPath::Lanes4, FanPath::Lanes8})
    if (CanRun(p)) paths.push_back(p);
  return paths;
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Directions of every kind a caller may pass: mostly a fan's, with zeros of both signs,
// vertical ones, lengths far from one, denormals, overflowing and non-finite components.
std::vector<Vec3> Directions(uint32_t seed, size_t n, bool flat) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float odd[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-20f, -1e-40f, 3e38f, kInf, -kInf, kNaN};
  const float heading = 4.0f * unit(rng);
  std::vector<Vec3> dirs(n);
  for (size_t i = 0; i < n; ++i) {
    const float a = heading + 2.2f * float(i) / float(n);  // a fan, possibly wrapping
    Vec3 d(std::cos(a) * 3.0f, flat ? 0.0f : 0.2f * unit(rng), std::sin(a) * 3.0f);
    const uint32_t kind = rng() % 10;
    if (kind == 0) d[int(rng() % 3)] = odd[rng() % std::size(odd)];
    if (kind == 1 && !flat) d = Vec3(0.0f, rng() % 2 ? 2.0f : -0.5f, rng() % 2 ? 0.0f : -0.0f);
    if (kind == 2) d *= rng() % 2 ? 1e-30f : 1e20f;
    if (flat) d.y = 0.0f;
    dirs[i] = d;
  }
  return dirs;
}

struct Prepared {
  FanScratch Scratch;
  FanRaySummary Sum;
};

void ExpectSameRays(const Prepared& ref, const Prepared& got, size_t n, bool flat,
                    const std::string& what) {
  EXPECT_EQ(ref.Sum.Valid, got.Sum.Valid) << what;
  EXPECT_EQ(ref.Sum.MinBin, got.Sum.MinBin) << what;
  EXPECT_EQ(ref.Sum.MaxBin, got.Sum.MaxBin) << what;
  EXPECT_EQ(ref.Sum.AnySloped, got.Sum.AnySloped) << what;
  EXPECT_EQ(ref.Sum.AnyVertical, got.Sum.AnyVertical) << what;
  EXPECT_EQ(ref.Sum.Rises, got.Sum.Rises) << what;
  EXPECT_EQ(ref.Sum.Falls, got.Sum.Falls) << what;
  EXPECT_EQ(ref.Sum.LastRise, got.Sum.LastRise) << what;
  EXPECT_EQ(ref.Sum.LastFall, got.Sum.LastFall) << what;
  const FanScratch& a = ref.Scratch;
  const FanScratch& b = got.Scratch;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(a.RayBin[i], b.RayBin[i]) << what << " ray " << i;
    if (a.RayBin[i] == -2) continue;  // an invalid ray's other slots are never read
    ASSERT_TRUE(SameBits(a.DirX[i], b.DirX[i]) && SameBits(a.DirZ[i], b.DirZ[i]) &&
                SameBits(a.InvX[i], b.InvX[i]) && SameBits(a.InvZ[i], b.InvZ[i]))
        << what << " ray " << i;
    if (!flat) {
      ASSERT_TRUE(SameBits(a.DirY[i], b.DirY[i]) && SameBits(a.InvY[i], b.InvY[i]))
          << what << " ray " << i;
    }
  }
}

TEST(FanKernels, PreparedRaysMatchTheScalarPath) {
  for (uint32_t seed = 1; seed <= 12; ++seed)
    for (size_t n : {1u, 3u, 4u, 7u, 8u, 9u, 12u, 13u, 31u, 64u, 77u, 181u})
      for (bool flat : {false, true}) {
        const std::vector<Vec3> dirs = Directions(seed * 977u + uint32_t(n), n, flat);
        const Vec3 origin(1.5f, 0.8f, -2.25f);
        std::vector<RaycastCommand> commands;
        std::vector<float> dirX, dirZ;
        for (const Vec3& d : dirs) {
          commands.emplace_back(origin, d, 9.0f, Engine::LayerSet::All());
          dirX.push_back(d.x);
          dirZ.push_back(d.z);
        }
        auto run = [&](FanPath path) {
          Prepared p;
          p.Scratch.Reserve(n, 0);
          p.Sum = flat ? PrepareFanRays(path, FlatRays{dirX.data(), dirZ.data(), n, origin, 9.0f},
                                        p.Scratch)
                       : PrepareFanRays(path, CommandRays{commands}, p.Scratch);
          return p;
        };
        const Prepared ref = run(FanPath::Scalar);
        for (FanPath path : VectorPaths())
          ExpectSameRays(ref, run(path), n, flat,
                         std::string(Name(path)) + (flat ? " flat" : "") + " seed " +
                             std::to_string(seed) + " n " + std::to_string(n));
      }
}

// Runs of commands of every length, ended by each field in turn (a -0 for a +0 too, and a NaN
// distance, which never equals itself as a value but does as bits): every path finds the same
// ends.
TEST(FanKernels, RunEndsMatchTheScalarPath) {
  std::mt19937 rng(5);
  std::vector<RaycastCommand> commands;
  const RaycastCommand base(Vec3(1.0f, 0.0f, 2.0f), Vec3(1.0f, 0.0f, 0.0f), 8.0f,
                            Engine::LayerSet::All());
  for (int run = 0; run < 60; ++run) {
    RaycastCommand c = base;
    switch (run % 6) {
      case 0:
        c.Origin.x += float(run);
        break;
      case 1:
        c.Origin.y = -0.0f;
        break;
      case 2:
        c.Distance = run % 4 ? kNaN : 9.0f;
        break;
      case 3:
        c.LayerMask = Engine::LayerSet::Of(run % 5);
        break;
      case 4:
        c.Triggers = Engine::QueryTriggers::Ignore;
        break;
      default:
        break;
    }
    const size_t length = 1 + rng() % 40;
    for (size_t k = 0; k < length; ++k) {
      c.Direction = Vec3(float(k), 0.5f, -float(run));  // never part of the comparison
      commands.push_back(c);
    }
  }
  auto ends = [&](FanPath path) {
    std::vector<size_t> out;
    for (size_t i = 0; i < commands.size(); i = out.back())
      out.push_back(FanEnd(path, commands, i));
    return out;
  };
  const std::vector<size_t> ref = ends(FanPath::Scalar);
  EXPECT_GT(ref.size(), 40u);
  for (FanPath path : VectorPaths()) EXPECT_EQ(ends(path), ref) << Name(path);
}

// A scratch as CastFlatFan leaves it: rays prepared, and each with a best hit on one of `cands`
// shapes or none. The colliders are stand-ins, only ever copied.
FanScratch BestHits(uint32_t seed, size_t n, const FlatRays& rays, float reach,
                    std::vector<double>& shapes) {
  std::mt19937 rng(seed);
  FanScratch s;
  s.Reserve(n, 0);
  PrepareFanRays(FanPath::Scalar, rays, s);
  s.Colliders.assign(shapes.size() + 1, nullptr);
  for (size_t c = 0; c < shapes.size(); ++c)
    s.Colliders[c + 1] = reinterpret_cast<Engine::Collider*>(&shapes[c]);
  std::uniform_real_distribution<float> along(0.0f, reach);
  for (size_t i = 0; i < n; ++i) {
    const bool hit = rng() % 3 != 0;
    s.BestT[i] = hit ? along(rng) : reach;
    s.BestId[i] = hit ? rng() % 1000u : Engine::detail::kNoHit;
    s.BestCand[i] = int32_t(rng() % shapes.size());
    s.BestAlongZ[i] = rng() % 2 ? -1 : 0;
  }
  return s;
}

TEST(FanKernels, FlatHitsAndEndsMatchTheScalarPath) {
  std::vector<double> shapes(17);
  for (uint32_t seed = 1; seed <= 6; ++seed)
    for (size_t n : {1u, 3u, 4u, 5u, 8u, 11u, 12u, 16u, 29u, 181u})
      for (const Vec3 origin : {Vec3(1.5f, 0.8f, -2.25f), Vec3(-7.0f, -0.0f, 3.0f)})
        for (float reach : {9.0f, kInf}) {
          const std::vector<Vec3> dirs = Directions(seed * 31u + uint32_t(n), n, true);
          std::vector<float> dirX, dirZ;
          for (const Vec3& d : dirs) {
            dirX.push_back(d.x);
            dirZ.push_back(d.z);
          }
          const FlatRays rays{dirX.data(), dirZ.data(), n, origin, reach};
          const FanScratch s =
              BestHits(seed, n, rays, std::isfinite(reach) ? reach : 50.0f, shapes);
          auto hits = [&](FanPath path) {
            std::vector<Engine::RaycastHit> out(n);
            std::memset(static_cast<void*>(out.data()), 0xAB, n * sizeof(Engine::RaycastHit));
            WriteFlatHits(path, s, n, origin, out);
            return out;
          };
          auto ends = [&](FanPath path) {
            std::vector<float> out(3 * n, kNaN);
            WriteFlatEnds(path, s, rays, out.data(), out.data() + n, out.data() + 2 * n);
            return out;
          };
          const std::vector<Engine::RaycastHit> refHits = hits(FanPath::Scalar);
          const std::vector<float> refEnds = ends(FanPath::Scalar);
          for (FanPath path : VectorPaths()) {
            const std::string what = std::string(Name(path)) + " seed " + std::to_string(seed) +
                                     " n " + std::to_string(n);
            const std::vector<Engine::RaycastHit> got = hits(path);
            for (size_t i = 0; i < n; ++i) {
              const Engine::RaycastHit& a = refHits[i];
              const Engine::RaycastHit& b = got[i];
              ASSERT_TRUE(std::memcmp(&a.Point, &b.Point, sizeof(Vec3)) == 0 &&
                          std::memcmp(&a.Normal, &b.Normal, sizeof(Vec3)) == 0 &&
                          SameBits(a.Distance, b.Distance) && a.Collider == b.Collider)
                  << what << " hit " << i;
            }
            const std::vector<float> gotEnds = ends(path);
            for (size_t i = 0; i < 3 * n; ++i)
              ASSERT_TRUE(SameBits(refEnds[i], gotEnds[i])) << what << " end " << i % n;
          }
        }
}

// Aligned boxes about a flat fan (some twins, to tie; some never met by flat rays, some that
// need the full test), rising and falling fans, some wrapping past the zero of the angle:
// every path must leave the same best hits.
TEST(FanKernels, FlatCastMatchesTheScalarPath) {
  using Engine::detail::FanCandidate;
  using Engine::detail::FanTest;
  using Engine::detail::ShapeRecord;
  std::vector<double> colliders(48);
  for (uint32_t seed = 1; seed <= 8; ++seed)
    for (size_t n : {24u, 29u, 64u, 181u}) {
      std::mt19937 rng(seed * 7919u + uint32_t(n));
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      const Vec3 o(0.3f, 1.0f, -0.7f);
      const float reach = 14.0f;
      const float heading = 4.0f * unit(rng);
      const bool falling = seed % 2 == 0;
      std::vector<float> dirX, dirZ;
      for (size_t i = 0; i < n; ++i) {
        const float a = heading + (falling ? -1.9f : 1.9f) * float(i) / float(n);
        dirX.push_back(std::cos(a));
        dirZ.push_back(std::sin(a));
      }
      FanScratch s;
      s.Reserve(n, colliders.size());
      const FanRaySummary sum =
          PrepareFanRays(FanPath::Scalar, FlatRays{dirX.data(), dirZ.data(), n, o, reach}, s);
      ASSERT_EQ(sum.Valid, n);
      const int bins = sum.MaxBin - sum.MinBin + 1;
      std::vector<ShapeRecord> records(colliders.size());
      for (size_t k = 0; k < records.size(); ++k) {
        const Vec3 c(o.x + 24.0f * unit(rng) - 12.0f, o.y, o.z + 24.0f * unit(rng) - 12.0f);
        const Vec3 h(0.1f + 1.5f * unit(rng), 1.0f, 0.1f + 1.5f * unit(rng));
        Engine::Aabb box{c - h, c + h};
        if (k % 7 == 6) box = records[k - 1].Shape.Bounds;  // a twin
        records[k].Shape.Bounds = box;
        records[k].Collider = reinterpret_cast<Engine::Collider*>(&colliders[k]);
        FanCandidate cand{};
        cand.Rec = &records[k];
        cand.Slot = uint32_t(k);
        const float dx = std::max(std::max(box.Min.x - o.x, o.x - box.Max.x), 0.0f);
        const float dz = std::max(std::max(box.Min.z - o.z, o.z - box.Max.z), 0.0f);
        const FanTest test =
            k % 11 == 3 ? FanTest::Never : (k % 13 == 5 ? FanTest::Full : FanTest::Flat);
        cand.Entry = {std::sqrt(dx * dx + dz * dz),
                      box.Min.x - o.x,
                      box.Max.x - o.x,
                      box.Min.z - o.z,
                      box.Max.z - o.z,
                      uint32_t(k + 1),
                      0,
                      test};
        // Every bin: a group of lanes also tests the rays beside a shape's own, which only
        // a range as wide as what the shape can meet leaves without effect. Some shapes are
        // filed twice, as one spanning the zero of the angle is.
        cand.BinLo[0] = cand.BinLo[1] = 0;
        cand.BinHi[0] = bins - 1;
        cand.BinHi[1] = k % 4 == 1 ? bins - 1 : -1;
        s.Cands.push_back(cand);
      }
      std::sort(s.Cands.begin(), s.Cands.end(), [](const FanCandidate& a, const FanCandidate& b) {
        return a.Entry.NearDist < b.Entry.NearDist ||
               (a.Entry.NearDist == b.Entry.NearDist && a.Entry.Id < b.Entry.Id);
      });
      auto cast = [&](FanPath path) {
        FanScratch copy = s;
        EXPECT_TRUE(CastFlatFan(path, copy, n, sum, sum.MinBin, reach));
        return copy;
      };
      const FanScratch ref = cast(FanPath::Scalar);
      size_t hits = 0;
      for (size_t i = 0; i < n; ++i) hits += ref.BestId[i] != Engine::detail::kNoHit ? 1 : 0;
      EXPECT_GT(hits, 0u) << "seed " << seed;
      for (FanPath path : VectorPaths()) {
        const FanScratch got = cast(path);
        for (size_t i = 0; i < n; ++i) {
          const std::string what = std::string(Name(path)) + " seed " + std::to_string(seed) +
                                   " ray " + std::to_string(i);
          ASSERT_TRUE(SameBits(ref.BestT[i], got.BestT[i])) << what;
          ASSERT_EQ(ref.BestId[i], got.BestId[i]) << what;
          if (ref.BestId[i] == Engine::detail::kNoHit) continue;
          ASSERT_EQ(ref.BestCand[i], got.BestCand[i]) << what;
          ASSERT_EQ(ref.BestAlongZ[i], got.BestAlongZ[i]) << what;
        }
        ASSERT_EQ(ref.Colliders, got.Colliders);
      }
    }
}

// Rays whose bins go up and down again are no fan: every path hands them back.
TEST(FanKernels, FlatCastRefusesRaysOutOfAngleOrder) {
  const size_t n = 32;
  std::vector<float> dirX, dirZ;
  for (size_t i = 0; i < n; ++i) {
    const float a = 0.05f * float(i % 8);
    dirX.push_back(std::cos(a));
    dirZ.push_back(std::sin(a));
  }
  for (FanPath path : {FanPath::Scalar, FanPath::Lanes4, FanPath::Lanes8}) {
    if (!CanRun(path)) continue;
    FanScratch s;
    s.Reserve(n, 0);
    const FanRaySummary sum =
        PrepareFanRays(path, FlatRays{dirX.data(), dirZ.data(), n, Vec3(0.0f), 5.0f}, s);
    EXPECT_FALSE(CastFlatFan(path, s, n, sum, sum.MinBin, 5.0f)) << Name(path);
  }
}

}  // namespace
