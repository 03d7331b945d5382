// Mesh::FanNormals works on four or eight vertices at a time and carries faces from one group to
// the next, so the faults it can have sit at group edges: ranges that start or end inside a
// group, fans that end inside one, faces left out at any lane, and stores that spill past a
// range another thread owns. Every case is checked bit for bit against the mesh's own normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Math/HotLoop.h"
#include "engine/Render/Mesh.h"

namespace {

using Engine::Mesh;
using Engine::Vec3;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

bool SameBits(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

std::vector<Vec3> MeshNormals(const std::vector<Vec3>& vertices) {
  std::vector<int32_t> triangles;
  for (int32_t k = 0; k + 2 < static_cast<int32_t>(vertices.size()); ++k)
    triangles.insert(triangles.end(), {0, k + 1, k + 2});
  Mesh mesh;
  mesh.SetVertices(vertices);
  EXPECT_TRUE(mesh.SetTriangles(triangles));
  mesh.RecalculateNormals();
  return mesh.Normals();
}

// Vertex 0 as the header promises it: face k added into part k % 4 onto +0, non-finite faces
// left out, the parts folded as (0 + 1) + (2 + 3), then normalised as the mesh does.
Vec3 OriginNormal(const std::vector<Vec3>& v) {
  Vec3 parts[4] = {Vec3(0.0f), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f)};
  for (size_t k = 0; k + 2 < v.size(); ++k) {
    const Vec3 f = glm::cross(v[k + 1] - v[0], v[k + 2] - v[0]);
    if (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) parts[k % 4] += f;
  }
  const Vec3 sum = (parts[0] + parts[1]) + (parts[2] + parts[3]);
  const float len = glm::length(sum);
  return len > 1e-12f ? sum / len : Engine::kVec3Up;
}

// Runs [first, last) onto a sentinel-filled buffer: inside the range every normal must be the
// expected one, outside it nothing may be touched.
void ExpectRange(const std::vector<Vec3>& v, const std::vector<Vec3>& expected, size_t first,
                 size_t last, const std::string& what) {
  const Vec3 sentinel(-7.0f, kNan, 7.0f);
  std::vector<Vec3> out(v.size(), sentinel);
  Mesh::FanNormals(v, out, first, last);
  for (size_t i = 0; i < v.size(); ++i) {
    const bool inside = i >= first && i < last;
    const Vec3& want = inside ? expected[i] : sentinel;
    ASSERT_TRUE(SameBits(out[i], want))
        << what << ", range [" << first << ", " << last << "), vertex " << i << " of " << v.size()
        << (inside ? "" : " (outside the range)") << ": " << out[i].x << " " << out[i].y << " "
        << out[i].z << " instead of " << want.x << " " << want.y << " " << want.z;
  }
}

struct Fan {
  std::string Name;
  std::vector<Vec3> Vertices;
};

std::vector<Fan> Fans() {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> coord(-12.0f, 12.0f);
  auto random = [&](size_t n) {
    std::vector<Vec3> v{Vec3(0.0f)};
    while (v.size() < n) v.emplace_back(coord(rng), coord(rng) * 1e-3f, coord(rng));
    return v;
  };
  std::vector<Fan> fans;
  // Every length up to three eight-wide groups and a bit, so the fan ends at every lane.
  for (size_t n = 1; n <= 30; ++n) fans.push_back({"random " + std::to_string(n), random(n)});
  fans.push_back({"a monster's cone", random(1081)});

  // Left-out faces at every lane of a group and across group edges: NaN, infinite corners and
  // finite corners whose cross product overflows.
  std::vector<Vec3> holes = random(61);
  for (size_t i : {2u, 7u, 8u, 9u, 16u, 21u, 33u}) holes[i].x = kNan;
  for (size_t i : {12u, 27u}) holes[i].z = -kInf;
  holes[40] = Vec3(3e38f, 0.0f, 0.0f);
  holes[41] = Vec3(0.0f, 0.0f, 3e38f);
  holes[60].y = kInf;  // the fan's last face
  fans.push_back({"faces left out", holes});

  // A corner far enough out that the sum of two finite faces overflows, while each face alone
  // stays finite.
  std::vector<Vec3> huge = random(20);
  huge[10] = Vec3(1.5e19f, 0.0f, 0.0f);
  huge[11] = Vec3(0.0f, 0.0f, 1.5e19f);
  huge[12] = Vec3(-1.5e19f, 0.0f, 0.0f);
  fans.push_back({"sums that overflow", huge});

  // Flat in the floor plane with signed zeros: where both faces of a vertex have a -0
  // component, the sum onto +0 must still give +0.
  std::vector<Vec3> flat{Vec3(0.0f)};
  for (int i = 0; i < 40; ++i) flat.emplace_back(coord(rng), rng() % 2 ? -0.0f : 0.0f, coord(rng));
  fans.push_back({"signed zeros", flat});

  // Runs of repeated corners give zero faces, whose vertices fall back to +y.
  std::vector<Vec3> repeated = random(27);
  for (size_t i = 5; i < 15; ++i) repeated[i] = repeated[4];
  fans.push_back({"zero faces", repeated});

  // Vertex 0 away from the origin, as the cone's apex is not always there.
  std::vector<Vec3> offset = random(37);
  for (Vec3& p : offset) p += Vec3(100.0f, -3.0f, 250.0f);
  fans.push_back({"offset apex", offset});
  return fans;
}

// Every case on both paths: eight vertices at a time where the CPU has AVX2, and the four-wide
// path every x86-64 CPU takes (the only one where the CPU has no AVX2).
class FanNormalsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Engine::HotLoop::AllowAvx2(GetParam()); }
  void TearDown() override { Engine::HotLoop::AllowAvx2(true); }
};

TEST_P(FanNormalsTest, EveryRangeOfShortFansWritesTheMeshNormalsAndNothingElse) {
  for (const Fan& fan : Fans()) {
    const std::vector<Vec3>& v = fan.Vertices;
    if (v.size() > 64) continue;
    std::vector<Vec3> expected = MeshNormals(v);
    expected[0] = OriginNormal(v);
    for (size_t first = 0; first <= v.size(); ++first)
      for (size_t last = first; last <= v.size(); ++last)
        ExpectRange(v, expected, first, last, fan.Name);
  }
}

TEST_P(FanNormalsTest, LongFansInPiecesStartingAndEndingInsideGroups) {
  for (const Fan& fan : Fans()) {
    const std::vector<Vec3>& v = fan.Vertices;
    if (v.size() < 100) continue;
    std::vector<Vec3> expected = MeshNormals(v);
    expected[0] = OriginNormal(v);
    const size_t n = v.size();
    const std::vector<size_t> cuts = {0,      1,     2,     3,     4,     5,     8,
                                      9,      10,    13,    17,    n / 3, n / 2, n - 17,
                                      n - 10, n - 9, n - 8, n - 5, n - 4, n - 1, n};
    for (size_t a = 0; a < cuts.size(); ++a)
      for (size_t b = a; b < cuts.size(); ++b) ExpectRange(v, expected, cuts[a], cuts[b], fan.Name);
  }
}

TEST_P(FanNormalsTest, VertexZeroIsTheSameWhereverTheFirstRangeEnds) {
  // The drawer's first piece is shorter than the others and its length follows the fan's size:
  // vertex 0 must not follow it, or the cone's apex would flicker between frames.
  for (const Fan& fan : Fans()) {
    const std::vector<Vec3>& v = fan.Vertices;
    if (v.empty()) continue;
    const Vec3 want = OriginNormal(v);
    for (size_t last = 1; last <= v.size(); last += last < 40 ? 1 : 97) {
      std::vector<Vec3> out(v.size(), Vec3(7.0f));
      Mesh::FanNormals(v, out, 0, last);
      ASSERT_TRUE(SameBits(out[0], want)) << fan.Name << ", range [0, " << last << ")";
    }
  }
}

TEST_P(FanNormalsTest, SpansIntoLargerBuffersAndMismatchedSizes) {
  // The kernel reads and writes through the spans only: a fan in the middle of larger buffers
  // (and so at any alignment) gives the same normals and leaves the neighbours alone.
  const std::vector<Vec3> fan = Fans()[29].Vertices;  // 30 vertices
  std::vector<Vec3> expected = MeshNormals(fan);
  expected[0] = OriginNormal(fan);
  for (size_t shift = 0; shift < 4; ++shift) {
    std::vector<Vec3> vertices(shift, Vec3(kNan));
    vertices.insert(vertices.end(), fan.begin(), fan.end());
    vertices.resize(vertices.size() + 3, Vec3(kNan));
    std::vector<Vec3> normals(vertices.size(), Vec3(-7.0f));
    Mesh::FanNormals(std::span<const Vec3>(vertices).subspan(shift, fan.size()),
                     std::span<Vec3>(normals).subspan(shift, fan.size()), 0, fan.size());
    for (size_t i = 0; i < normals.size(); ++i) {
      const bool inside = i >= shift && i < shift + fan.size();
      ASSERT_TRUE(SameBits(normals[i], inside ? expected[i - shift] : Vec3(-7.0f)))
          << "shift " << shift << ", vertex " << i;
    }
  }
  // Fewer normals than vertices: only the fan that both cover, and `last` past it is clamped.
  std::vector<Vec3> shortNormals(12, Vec3(-7.0f));
  Mesh::FanNormals(fan, shortNormals, 3, 1000);
  const std::vector<Vec3> prefix(fan.begin(), fan.begin() + 12);
  const std::vector<Vec3> prefixNormals = MeshNormals(prefix);
  for (size_t i = 0; i < shortNormals.size(); ++i)
    EXPECT_TRUE(SameBits(shortNormals[i], i < 3 ? Vec3(-7.0f) : prefixNormals[i])) << i;
}

// Vertex 0 from block sums shared out in any way: the same bits however the blocks are split,
// and the mesh's own vertex 0 to rounding, non-finite faces left out as the mesh leaves them.
TEST(FanBlockSums, GiveVertexZeroWhateverTheSplit) {
  for (const Fan& fan : Fans()) {
    const std::vector<Vec3>& v = fan.Vertices;
    const size_t blocks = Mesh::FanBlockCount(v.size());
    std::vector<Vec3> whole(blocks, Vec3(kNan));
    Mesh::FanBlockSums(v, 0, blocks, whole);
    const Vec3 normal = Mesh::FanOriginNormal(whole);
    if (v.size() >= 3) {
      const Vec3 mesh = MeshNormals(v)[0];
      for (int c = 0; c < 3; ++c) {
        if (std::isnan(mesh[c]))  // finite faces whose sum overflows
          EXPECT_TRUE(std::isnan(normal[c])) << fan.Name;
        else
          EXPECT_NEAR(normal[c], mesh[c], 1e-5f) << fan.Name;
      }
    }
    for (size_t cut = 0; cut <= blocks; ++cut) {
      std::vector<Vec3> split(blocks, Vec3(kNan));
      Mesh::FanBlockSums(v, cut, blocks + 3, split);
      Mesh::FanBlockSums(v, 0, cut, split);
      for (size_t b = 0; b < blocks; ++b)
        ASSERT_TRUE(SameBits(split[b], whole[b])) << fan.Name << ", cut at block " << cut;
    }
  }
  EXPECT_EQ(Mesh::FanBlockCount(2), 0u);
  EXPECT_EQ(Mesh::FanBlockCount(66), 1u);
  EXPECT_EQ(Mesh::FanBlockCount(67), 2u);
  EXPECT_TRUE(SameBits(Mesh::FanOriginNormal({}), Vec3(0.0f, 1.0f, 0.0f)));
}

// Fans whose vertices all have one y, as cones cast flat are: the eight-wide path writes their
// normals from the faces' y alone, and must give what the general paths give wherever that
// shortcut's reasoning is at its edges (signed zeros, zero faces, sums near 1e-12, faces too
// large to square, non-finite corners) and hand back every fan that only looks level.
std::vector<Vec3> LevelFan(std::mt19937& rng, size_t n, float y, Vec3 apex, float scale) {
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  std::vector<Vec3> v{apex};
  while (v.size() < n) v.emplace_back(apex.x + coord(rng) * scale, y, apex.z + coord(rng) * scale);
  return v;
}

std::vector<Fan> LevelFans() {
  std::mt19937 rng(41);
  const Vec3 origin(0.0f);
  std::vector<Fan> fans;
  fans.push_back({"a cone at y 0", LevelFan(rng, 1081, 0.0f, origin, 12.0f)});
  fans.push_back({"a cone at y -0", LevelFan(rng, 1081, -0.0f, Vec3(0.0f, -0.0f, 0.0f), 12.0f)});
  fans.push_back({"an apex off the origin", LevelFan(rng, 203, 2.5f, Vec3(100, 2.5f, 250), 9.0f)});
  for (size_t n : {10u, 11u, 17u, 18u, 25u, 34u})
    fans.push_back({"level, " + std::to_string(n), LevelFan(rng, n, 1.0f, Vec3(3, 1, -4), 5.0f)});

  // Offsets of +0 and -0: corners on the apex's x or z, and coordinates of -0 round an apex at 0.
  std::vector<Vec3> zeros = LevelFan(rng, 60, 0.0f, origin, 4.0f);
  for (size_t i = 1; i < zeros.size(); i += 3) zeros[i].x = i % 2 ? -0.0f : 0.0f;
  for (size_t i = 2; i < zeros.size(); i += 4) zeros[i].z = i % 3 ? -0.0f : 0.0f;
  zeros[20] = zeros[21] = Vec3(-0.0f, 0.0f, -0.0f);
  fans.push_back({"signed zero offsets", zeros});

  // Corners on one line through the apex give zero faces: +y for their vertices, and for vertex
  // 0 when every face is zero.
  std::vector<Vec3> line{Vec3(1, 0, 1)};
  for (int i = 1; i < 40; ++i) line.emplace_back(1.0f + 0.5f * i, 0.0f, 1.0f - 0.25f * i);
  fans.push_back({"collinear rays", line});
  std::vector<Vec3> repeated = LevelFan(rng, 45, 0.0f, origin, 6.0f);
  for (size_t i = 12; i < 30; ++i) repeated[i] = repeated[11];
  fans.push_back({"repeated corners", repeated});

  // Faces near the 1e-12 threshold (corners about 1e-6 out), subnormal and vanishing faces.
  for (float scale : {1e-6f, 1.5e-6f, 3e-20f, 1e-30f})
    fans.push_back(
        {"tiny, scale " + std::to_string(scale), LevelFan(rng, 70, 0.0f, origin, scale)});
  // Faces about 2^62 and above (corners about 2e9 out), sums that overflow, faces that do.
  for (float scale : {2.1e9f, 2.2e9f, 4e18f, 1.4e19f, 1e20f})
    fans.push_back(
        {"huge, scale " + std::to_string(scale), LevelFan(rng, 70, 0.0f, origin, scale)});
  // A square round the apex at radius r: every face -r^2, every sum -2 r^2, at 2^62 and where
  // the sum's square overflows though each face's would not.
  for (float r : {0x1p31f, 3.7e9f}) {
    std::vector<Vec3> square{origin};
    const Vec3 corners[] = {Vec3(r, 0, 0), Vec3(0, 0, r), Vec3(-r, 0, 0), Vec3(0, 0, -r)};
    for (size_t i = 0; i < 41; ++i) square.push_back(corners[i % 4]);
    fans.push_back({"a square of radius " + std::to_string(r), square});
  }
  std::vector<Vec3> mixed = LevelFan(rng, 70, 0.0f, origin, 10.0f);
  for (size_t i : {9u, 10u, 33u}) mixed[i] *= Vec3(3e9f, 1.0f, 3e9f);
  fans.push_back({"a few huge faces among small ones", mixed});

  // Non-finite corners and apexes: faces left out.
  std::vector<Vec3> holes = LevelFan(rng, 61, 0.0f, origin, 8.0f);
  for (size_t i : {1u, 8u, 9u, 17u}) holes[i].x = kNan;
  for (size_t i : {12u, 26u}) holes[i].z = -kInf;
  holes[40].x = 3e38f;  // finite, but its offset from a negative apex x would not be
  holes[60].z = kInf;
  fans.push_back({"non-finite corners", holes});
  std::vector<Vec3> nanApex = LevelFan(rng, 30, 0.0f, origin, 8.0f);
  nanApex[0].x = kNan;
  fans.push_back({"a NaN apex", nanApex});
  std::vector<Vec3> infY = LevelFan(rng, 30, kInf, Vec3(0, kInf, 0), 8.0f);
  fans.push_back({"every y infinite", infY});

  // Fans that are not level, some only in one vertex, or only in the sign of a zero.
  const std::vector<Vec3> level = LevelFan(rng, 1081, 0.0f, origin, 12.0f);
  for (size_t i : {1u, 2u, 9u, 540u, 1079u, 1080u}) {
    std::vector<Vec3> v = level;
    v[i].y = 1e-3f;
    fans.push_back({"one vertex of another y, at " + std::to_string(i), v});
  }
  std::vector<Vec3> minusZero = level;
  minusZero[300].y = -0.0f;
  fans.push_back({"one y of -0 among +0", minusZero});
  // The drawn cones' other case: every end one y, a hair off the apex's.
  std::vector<Vec3> lifted = level;
  for (size_t i = 1; i < lifted.size(); ++i) lifted[i].y = 0x1p-27f;
  fans.push_back({"every end a hair above the apex", lifted});
  return fans;
}

// Every range in `ranges` through the shortcut, the general eight-wide path and the four-wide
// path, each against the mesh's own normals.
void ExpectEveryPath(const Fan& fan, const std::vector<std::pair<size_t, size_t>>& ranges) {
  std::vector<Vec3> expected = MeshNormals(fan.Vertices);
  if (!expected.empty()) expected[0] = OriginNormal(fan.Vertices);
  const struct {
    bool Wide, Flat;
    const char* Name;
  } paths[] = {{true, true, "shortcut"}, {true, false, "eight-wide"}, {false, false, "four-wide"}};
  for (const auto& path : paths) {
    Engine::HotLoop::AllowAvx2(path.Wide);
    Mesh::AllowFlatFans(path.Flat);
    for (const auto& [first, last] : ranges)
      ExpectRange(fan.Vertices, expected, first, last, fan.Name + " (" + path.Name + ")");
  }
  Engine::HotLoop::AllowAvx2(true);
  Mesh::AllowFlatFans(true);
}

TEST(LevelFanNormals, TrickyFansGiveTheMeshNormalsOnEveryPath) {
  for (const Fan& fan : LevelFans()) {
    const size_t n = fan.Vertices.size();
    std::vector<std::pair<size_t, size_t>> ranges;
    const std::vector<size_t> cuts = {0, 1, 2, 3, 8, 9, 10, 17, n / 2, n - 9, n - 8, n - 1, n};
    for (size_t a : cuts)
      for (size_t b : cuts)
        if (a <= b && b <= n) ranges.emplace_back(a, b);
    ExpectEveryPath(fan, ranges);
  }
}

TEST(LevelFanNormals, SeededSweep) {
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int> exponent(-32, 22);
  std::uniform_int_distribution<size_t> count(10, 300);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int c = 0; c < 300; ++c) {
    const size_t n = count(rng);
    const float y = c % 3 == 0 ? 0.0f : c % 3 == 1 ? -0.0f : unit(rng) * 50.0f;
    const Vec3 apex = c % 2 ? Vec3(0.0f, y, 0.0f) : Vec3(unit(rng) * 90.0f, y, unit(rng) * 90.0f);
    std::vector<Vec3> v = LevelFan(rng, n, y, apex, std::ldexp(1.0f, exponent(rng)));
    // Now and then a corner that breaks the fan's rules or its usual size.
    for (size_t i = 1; i < n; ++i) {
      switch (rng() % 200) {
        case 0:
          v[i].x = kNan;
          break;
        case 1:
          v[i].z = rng() % 2 ? kInf : -kInf;
          break;
        case 2:
          v[i] = v[i - 1];
          break;
        case 3:
          v[i].x = apex.x;
          break;
        case 4:
          v[i] *= Vec3(std::ldexp(1.0f, exponent(rng)), 1.0f, 1.0f);
          break;
        case 5:
          if (rng() % 8 == 0) v[i].y = y == 0.0f ? -y : std::nextafter(y, 1e9f);
          break;
        default:
          break;
      }
    }
    std::uniform_int_distribution<size_t> cut(0, n);
    std::vector<std::pair<size_t, size_t>> ranges{{0, n}};
    for (int r = 0; r < 4; ++r) {
      const size_t a = cut(rng), b = cut(rng);
      ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    ExpectEveryPath({"sweep " + std::to_string(c), v}, ranges);
  }
}

// The shortcut gives a sum's normal as +-1 without its square root: it holds because the
// correctly rounded root of the correctly rounded square of a binary float is its magnitude
// wherever the square stays normal. All floats in [1, 4) cover every exponent parity; scaling
// by powers of four changes neither rounding.
TEST(LevelFanNormals, TheRootOfAFloatsSquareIsItsMagnitude) {
  size_t wrong = 0;
  for (uint32_t bits = 0x3f800000u; bits < 0x40800000u; ++bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    const volatile float square = x * x;
    wrong += std::sqrt(static_cast<float>(square)) != x;
  }
  EXPECT_EQ(wrong, 0u);
  for (float x : {1e-12f, 0x1.fffffep62f, -0x1.fffffep62f, 0x1p-63f})
    EXPECT_EQ(std::sqrt(x * x), std::fabs(x)) << x;
}

INSTANTIATE_TEST_SUITE_P(Paths, FanNormalsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Wide" : "FourWide";
                         });

}  // namespace
