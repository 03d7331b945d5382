// The after-frame step cuts a cone's work into pieces that run on several threads and takes the
// fan's normals from its vertices without the index list. None of that may change a single bit
// of the mesh: each piece must write what the whole job writes there, and the fan's normals must
// be what the mesh itself would recompute (vertex 0's to rounding: its sum runs in another order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ViewFieldFixture.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "engine/Render/Mesh.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

namespace ViewFieldsTest {
namespace {

using ViewFields::ViewFieldCalculationsJob;
using ViewFields::ViewFieldRaycastsPrepareJob;
using ViewFields::ViewFieldRenderer;

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Fan normals against the mesh's own: bit for bit but for vertex 0, whose sum over every face
// is added up in another order and so agrees to rounding only.
void ExpectFanNormals(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected,
                      const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  if (actual.empty()) return;
  ExpectNear(actual[0], expected[0], 1e-5f, what + ", vertex 0");
  EXPECT_EQ(std::memcmp(actual.data() + 1, expected.data() + 1, (actual.size() - 1) * sizeof(Vec3)),
            0)
      << what;
}

// Walls at odd angles and distances around a cone in a turned pose: rays hit, miss, and graze.
void StandWalls(ConeScene& s) {
  s.Wall({0.5f, 1.0f, 4.0f}, {6.0f, 2.0f, 0.3f}, 12.0f);
  s.Wall({-2.2f, 1.0f, 1.0f}, {0.3f, 2.0f, 3.0f});
  s.Wall({1.9f, 1.0f, -1.3f}, {2.0f, 2.0f, 0.3f}, 90.0f);
  s.Wall({-0.4f, 1.0f, -2.0f}, {1.0f, 2.0f, 1.0f}, 37.0f);
}

struct PieceCase {
  float Angle;
  float Resolution;
  float Yaw;
};

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, PreparePiecesAndCalculationPiecesWriteExactlyWhatTheWholeJobsWrite) {
  const PieceCase c = GetParam();
  ViewFields::ViewFieldSettings settings = ConeScene::DefaultSettings();
  settings.Angle = c.Angle;
  settings.MeshResolution = c.Resolution;
  ConeScene s(settings, {0.3f, 0.5f, -0.2f}, c.Yaw);
  StandWalls(s);
  s.Frames(1);
  const ViewFieldRenderer::Data data(*s.ViewField);
  const int r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);

  std::vector<Engine::RaycastCommand> whole(rays);
  ViewFieldRaycastsPrepareJob({&data, 1}, whole, r).Execute(0);
  // Directions are the unit vectors of the rays' absolute angles, to rounding.
  const int f = data.ForwardViewStepsCount;
  const double forwardStep = double(data.AngleOfView) / f;
  const double aroundStep = double(data.LeftoverAngleOfView) / data.AroundViewStepsCount;
  for (int k = 0; k < r; ++k) {
    const double angle = k <= f - 2
                             ? double(c.Yaw) - double(data.AngleOfView) * 0.5 + forwardStep * k
                             : double(c.Yaw) + 180.0 - double(data.LeftoverAngleOfView) * 0.5 +
                                   aroundStep * (k - (f - 1));
    const Vec3 expected = Heading(float(angle));
    ExpectNear(whole[size_t(k)].Direction, expected, 1e-5f, "slot " + std::to_string(k));
    ASSERT_EQ(whole[size_t(k)].Direction.y, 0.0f) << k;
  }
  std::vector<Engine::RaycastHit> hits(rays);
  s.World.RaycastBatch(whole, hits);
  std::vector<Vec3> wholeVertices(rays + 1);
  std::vector<int32_t> wholeTriangles(3 * rays - 3);
  ViewFieldCalculationsJob({&data, 1}, hits, whole, wholeTriangles, wholeVertices, r, r + 1,
                           3 * r - 3)
      .Execute(0);
  // The vertices are the hit points through the node's matrix, as glm multiplies them.
  for (int i = 0; i < r; ++i) {
    const ViewFieldCalculationsJob reader({&data, 1}, hits, whole, {}, {}, r, r + 1, 3 * r - 3);
    const Vec3 expected(data.WorldToLocalMatrix * Engine::Vec4(reader.GetHitPoint(i), 1.0f));
    ASSERT_EQ(std::memcmp(&wholeVertices[size_t(i) + 1], &expected, sizeof(Vec3)), 0) << i;
  }

  for (int pieces : {1, 2, 3, 7, r}) {
    std::vector<Engine::RaycastCommand> commands(rays);
    std::vector<Vec3> vertices(rays + 1, Vec3(-1.0f));
    std::vector<int32_t> triangles(3 * rays - 3, -1);
    const ViewFieldRaycastsPrepareJob prepare({&data, 1}, commands, r);
    const ViewFieldCalculationsJob calculate({&data, 1}, hits, whole, triangles, vertices, r, r + 1,
                                             3 * r - 3);
    // Last piece first: no piece may lean on another having run.
    for (int p = pieces - 1; p >= 0; --p) {
      const int begin = r * p / pieces;
      const int end = r * (p + 1) / pieces;
      prepare.ExecuteSlots(0, begin, end);
      calculate.ExecuteRays(0, begin, end);
    }
    EXPECT_TRUE(SameBits(commands, whole)) << pieces << " prepare pieces";
    EXPECT_TRUE(SameBits(vertices, wholeVertices)) << pieces << " calculation pieces";
    EXPECT_TRUE(SameBits(triangles, wholeTriangles)) << pieces << " calculation pieces";

    // The same pieces with the drawer's table of directions: the frame that fills it, then
    // the frames that read it.
    std::vector<Vec3> directions(rays, Vec3(7.0f));
    for (bool ready : {false, true}) {
      std::vector<Engine::RaycastCommand> turned(rays);
      ViewFieldRaycastsPrepareJob withTable({&data, 1}, turned, r);
      withTable.Directions = directions;
      withTable.DirectionsReady = ready;
      for (int p = pieces - 1; p >= 0; --p)
        withTable.ExecuteSlots(0, r * p / pieces, r * (p + 1) / pieces);
      EXPECT_TRUE(SameBits(turned, whole)) << pieces << " prepare pieces, table ready " << ready;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fans, Pieces,
                         ::testing::Values(PieceCase{60.0f, 3.0f, 0.0f},
                                           PieceCase{60.0f, 3.0f, 233.7f},
                                           PieceCase{0.5f, 3.0f, 90.0f},    // F = 2
                                           PieceCase{1.0f, 1.0f, 30.0f},    // F = 1
                                           PieceCase{359.5f, 3.0f, 10.0f},  // A = 2
                                           PieceCase{45.0f, 0.5f, -70.0f}));

// Bit for bit, but any NaN matches any NaN: which NaN comes out of an operation on two NaNs
// depends on the order the compiler gives its operands.
bool SameVertex(const Vec3& a, const Vec3& b) {
  for (int c = 0; c < 3; ++c) {
    const float x = a[c];
    const float y = b[c];
    if (std::memcmp(&x, &y, sizeof(float)) != 0 && !(std::isnan(x) && std::isnan(y))) return false;
  }
  return true;
}

// Fans of every length a four-wide pass can leave a remainder of, cut at every offset within a
// group, with hits, misses told only by their normals (negative zeros too), a NaN normal (a
// hit), ends that are not finite, and rays that do not share their origin: each vertex is the
// glm product of GetHitPoint, each triangle (0, k + 1, k + 2), and nothing outside the range
// is written.
TEST(CalculationPieces, EveryRangeWritesTheSingleRaysVerticesAndOnlyItsOwn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  ViewFieldRenderer::Data data{};
  data.WorldToLocalMatrix = glm::translate(
      glm::rotate(Engine::Mat4(1.0f), 0.7f, Vec3(0.0f, 1.0f, 0.0f)), Vec3(-3.1f, -0.5f, 8.25f));
  data.WorldToLocalMatrix[1][2] = 0.3f;  // not a pure turn and shift
  // Runs of misses and hits, so that groups of four come whole and mixed.
  const Vec3 normals[] = {Vec3(0.0f),        {-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, -1.0f},
                          {nan, 0.0f, 0.0f}, {0.6f, 0.0f, 0.8f},   {0.6f, 0.0f, 0.8f}};
  for (int r : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1080}) {
    data.ForwardViewStepsCount = 1;
    data.AroundViewStepsCount = r - 1;
    const auto rays = static_cast<size_t>(r);
    std::vector<Engine::RaycastCommand> commands(rays);
    std::vector<Engine::RaycastHit> hits(rays);
    for (size_t i = 0; i < rays; ++i) {
      const Vec3 origin = i % 5 == 3 ? Vec3(coord(rng), 0.5f, coord(rng)) : Vec3(1.5f, 0.5f, -2.0f);
      commands[i] = Engine::RaycastCommand(origin, Heading(coord(rng) * 18.0f), 6.0f,
                                           Engine::LayerSet::All());
      hits[i].Point = {coord(rng), coord(rng), coord(rng)};
      hits[i].Normal = normals[(i / 3 + i % 2) % std::size(normals)];
    }
    hits[rays / 2].Point.y = nan;
    hits[rays / 2].Normal = {0.0f, 1.0f, 0.0f};
    commands[rays - 1].Distance = inf;
    hits[rays - 1].Normal = Vec3(0.0f);

    const ViewFieldCalculationsJob reader({&data, 1}, hits, commands, {}, {}, r, r + 1, 3 * r - 3);
    std::vector<Vec3> expected(rays + 1, Vec3(0.0f));
    for (int i = 0; i < r; ++i)
      expected[size_t(i) + 1] =
          Vec3(data.WorldToLocalMatrix * Engine::Vec4(reader.GetHitPoint(i), 1.0f));
    std::vector<int32_t> expectedTriangles;
    for (int32_t k = 0; k + 1 < r; ++k)
      expectedTriangles.insert(expectedTriangles.end(), {0, k + 1, k + 2});

    const int longest = std::min(r, 13);
    for (int begin = 0; begin < longest; ++begin) {
      for (int end : {begin, begin + 1, begin + 3, begin + 4, begin + 5, begin + 8, r}) {
        end = std::min(end, r);
        const std::string what = std::to_string(r) + " rays, [" + std::to_string(begin) + ", " +
                                 std::to_string(end) + ")";
        std::vector<Vec3> vertices(rays + 1, Vec3(-1.0f));
        std::vector<int32_t> triangles(3 * rays - 3, -1);
        ViewFieldCalculationsJob({&data, 1}, hits, commands, triangles, vertices, r, r + 1,
                                 3 * r - 3)
            .ExecuteRays(0, begin, end);
        for (size_t v = 0; v <= rays; ++v) {
          const bool mine = (v == 0 && begin == 0 && end > 0) ||
                            (v > 0 && int(v) - 1 >= begin && int(v) - 1 < end);
          ASSERT_TRUE(SameVertex(vertices[v], mine ? expected[v] : Vec3(-1.0f)))
              << what << ", vertex " << v;
        }
        for (size_t t = 0; t < triangles.size(); ++t) {
          const int k = int(t / 3);
          ASSERT_EQ(triangles[t], k >= begin && k < end ? expectedTriangles[t] : -1)
              << what << ", index " << t;
        }
      }
    }
  }
}

// A fan's vertices in the cone's local space, and the mesh's own normals for them.
std::vector<Vec3> MeshNormals(const std::vector<Vec3>& vertices) {
  std::vector<int32_t> triangles;
  for (int32_t k = 0; k + 2 < static_cast<int32_t>(vertices.size()); ++k)
    triangles.insert(triangles.end(), {0, k + 1, k + 2});
  Engine::Mesh mesh;
  mesh.SetVertices(vertices);
  EXPECT_TRUE(mesh.SetTriangles(triangles));
  mesh.RecalculateNormals();
  return mesh.Normals();
}

TEST(FanNormals, EqualWhatTheMeshRecomputesWhateverTheVertices) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-12.0f, 12.0f);
  std::vector<Vec3> random{Vec3(0.0f)};
  for (int i = 0; i < 1080; ++i) random.emplace_back(coord(rng), coord(rng) * 1e-6f, coord(rng));
  std::vector<std::vector<Vec3>> cases = {
      random,
      // Flat fans in the floor plane, with negative zeros that a sum onto +0 turns positive.
      {Vec3(0.0f), {1.0f, -0.0f, 0.0f}, {0.0f, -0.0f, 1.0f}, {-1.0f, 0.0f, -0.0f}},
      // Repeated ends give zero faces, whose vertices fall back to +y.
      {Vec3(0.0f), {2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      // A face that is not finite is left out of its vertices' sums.
      {Vec3(0.0f), {1.0f, 0.0f, 0.0f}, {nan, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
      {Vec3(0.0f), {3e38f, 0.0f, 0.0f}, {0.0f, 0.0f, 3e38f}, {inf, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}},
      // Too few vertices for a face.
      {Vec3(0.0f), {1.0f, 0.0f, 0.0f}},
      {Vec3(0.0f)},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::vector<Vec3>& v = cases[c];
    const std::vector<Vec3> expected = MeshNormals(v);
    std::vector<Vec3> whole(v.size(), Vec3(7.0f));
    Engine::Mesh::FanNormals(v, whole, 0, v.size());
    ExpectFanNormals(whole, expected, "case " + std::to_string(c));
    // Ranges are independent of each other, whatever order they run in.
    std::vector<Vec3> split(v.size(), Vec3(7.0f));
    const size_t mid = v.size() / 2;
    Engine::Mesh::FanNormals(v, split, mid, v.size());
    Engine::Mesh::FanNormals(v, split, 0, mid);
    ExpectFanNormals(split, expected, "case " + std::to_string(c) + " in two ranges");
    // Vertex 0 comes out the same however the other vertices are split.
    EXPECT_EQ(std::memcmp(&split[0], &whole[0], sizeof(Vec3)), 0) << "case " << c;
  }
}

// The whole step on 1, 2 and 4 workers against the plainest form of the pipeline: the single
// jobs, every ray cast on its own, and the mesh recomputing its normals.
class DrawerExactness : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { Engine::Jobs::SetWorkerCount(0); }
};

// The cone's mesh against the reference built from its pose now.
void ExpectReferenceMesh(ConeScene& s, const std::string& what) {
  const ReferenceFan fan = ReferenceMeshData(s);
  EXPECT_TRUE(SameBits(s.Mesh().Vertices(), fan.Vertices)) << what;
  EXPECT_TRUE(SameBits(s.Mesh().Triangles(), fan.Triangles)) << what;
  ExpectFanNormals(s.Mesh().Normals(), MeshNormals(fan.Vertices), what);
}

TEST_P(DrawerExactness, MeshIsBitForBitTheReferenceMesh) {
  Engine::Jobs::SetWorkerCount(GetParam());
  ConeScene s(ConeScene::DefaultSettings(), {0.3f, 0.5f, -0.2f}, 251.3f);
  StandWalls(s);
  s.Frames(2);
  // Same heading again, then moved without turning (the drawer keeps its directions), turned.
  const std::pair<float, Vec3> poses[] = {{251.3f, {0.3f, 0.5f, -0.2f}},
                                          {251.3f, {-0.9f, 0.5f, 0.6f}},
                                          {0.0f, {-0.9f, 0.5f, 0.6f}},
                                          {90.0f, {0.0f, 0.5f, 0.0f}},
                                          {17.25f, {1.1f, 0.5f, 0.2f}}};
  for (const auto& [yaw, position] : poses) {
    s.Cone.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
    s.Cone.GetTransform().SetPosition(position);
    s.Frames(1);
    ExpectReferenceMesh(s, "yaw " + std::to_string(yaw));
  }
}

// A cone turning among the walls frame after frame, its long and short rays hitting different
// walls as it goes: every frame's mesh is still the reference.
TEST_P(DrawerExactness, StaysTheReferenceMeshWhileItTurnsAmongTheWalls) {
  Engine::Jobs::SetWorkerCount(GetParam());
  ConeScene s(ConeScene::DefaultSettings(), {0.3f, 0.5f, -0.2f}, 0.0f);
  StandWalls(s);
  for (int frame = 1; frame <= 60; ++frame) {
    s.Cone.GetTransform().SetEulerAngles({0.0f, 6.5f * float(frame), 0.0f});
    s.Cone.GetTransform().SetPosition({0.3f + 0.01f * float(frame % 7), 0.5f, -0.2f});
    s.Frames(1);
    if (frame % 3 == 0) ExpectReferenceMesh(s, "frame " + std::to_string(frame));
  }
}

// Among walls that stand square (some quarter-turned) the world answers the cone's rays as flat
// fans straight to their ends, not as commands and hits: the mesh must still be the reference.
TEST_P(DrawerExactness, StaysTheReferenceMeshAmongSquareWalls) {
  Engine::Jobs::SetWorkerCount(GetParam());
  ConeScene s(ConeScene::DefaultSettings(), {0.3f, 0.5f, -0.2f}, 0.0f);
  s.Wall({0.5f, 1.0f, 4.0f}, {6.0f, 2.0f, 0.3f});
  s.Wall({-2.2f, 1.0f, 1.0f}, {0.3f, 2.0f, 3.0f});
  s.Wall({1.9f, 1.0f, -1.3f}, {2.0f, 2.0f, 0.3f}, 90.0f);
  s.Wall({-0.4f, 1.0f, -2.0f}, {1.0f, 2.0f, 1.0f}, 180.0f);
  for (int frame = 1; frame <= 30; ++frame) {
    s.Cone.GetTransform().SetEulerAngles({0.0f, 13.7f * float(frame), 0.0f});
    s.Cone.GetTransform().SetPosition({0.3f + 0.02f * float(frame % 5), 0.5f, -0.2f});
    s.Frames(1);
    if (frame % 3 == 0) ExpectReferenceMesh(s, "frame " + std::to_string(frame));
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, DrawerExactness, ::testing::Values(1, 2, 4));

}  // namespace
}  // namespace ViewFieldsTest
