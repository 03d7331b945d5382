// All cones of a frame are drawn in one batch, cut into pieces by how many workers there are.
// However the batch cuts and shares them out, each cone must come out as if drawn alone, and the
// same bits on any number of workers, vertex 0's normal included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewFieldFixture.h"
#include "engine/Jobs/Jobs.h"
#include "game/ViewFields/ViewFieldBatch.h"

namespace ViewFieldsTest {
namespace {

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

struct DrawnMesh {
  std::vector<Vec3> Vertices, Normals;
  std::vector<int32_t> Triangles;
};

// Four cones in one walled room: the fixture's own, a turned one, one with a narrow cone (fewer
// rays than two pieces need) and one whose node leans, so its fan is not flat in its own space
// and the order in which vertex 0's faces are summed shows in the bits; each moves and turns
// every frame. With few cones for the workers, each is cut into pieces; so a room with only the
// fixture's cone and the leaning one is cut where the four-cone room is drawn cone by cone.
struct Room : ConeScene {
  std::vector<ViewFields::ViewFieldRenderer*> Cones;
  size_t Leaning = 0;

  explicit Room(bool all = true) {
    Cones.push_back(ViewField);
    ViewFields::ViewFieldSettings narrow = DefaultSettings();
    narrow.Angle = 40.0f;
    narrow.MeshResolution = 1.0f;
    if (all) {
      AddCone(DefaultSettings(), {1.2f, 0.5f, 0.7f}, 133.0f);
      AddCone(narrow, {-1.0f, 0.5f, -1.4f}, 300.0f);
    }
    Leaning = Cones.size();
    AddCone(DefaultSettings(), {2.5f, 0.5f, 2.5f}, 45.0f);
    Wall({0.5f, 1.0f, 4.0f}, {6.0f, 2.0f, 0.3f}, 12.0f);
    Wall({-2.2f, 1.0f, 1.0f}, {0.3f, 2.0f, 3.0f});
    Wall({1.9f, 1.0f, -1.3f}, {2.0f, 2.0f, 0.3f}, 90.0f);
    Wall({2.0f, 1.0f, 1.8f}, {1.5f, 2.0f, 0.3f}, 20.0f);
  }

  void AddCone(const ViewFields::ViewFieldSettings& settings, Vec3 position, float yaw) {
    Engine::GameObject& go = Scene.CreateObject("Cone " + std::to_string(Cones.size()));
    go.GetTransform().SetPosition(position);
    go.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
    go.AddComponent<Engine::MeshFilter>();
    go.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(Authored);
    auto& field = go.AddComponent<ViewFields::ViewFieldRenderer>();
    field.Init(settings);
    go.AddComponent<ViewFields::ViewFieldDrawer>().SetViewField(&field);
    Cones.push_back(&field);
  }

  void Move(int frame) {
    for (size_t c = 0; c < Cones.size(); ++c) {
      Engine::Transform& t = Cones[c]->GetGameObject().GetTransform();
      const float lean = c == Leaning ? 11.0f : 0.0f;
      t.SetEulerAngles({lean, t.EulerAngles().y + 7.5f + float(c), 0.5f * lean});
      t.SetPosition(t.Position() + Vec3(0.01f * float(frame % 5), 0.0f, -0.01f * float(c)));
    }
  }

  std::vector<DrawnMesh> Meshes() const {
    std::vector<DrawnMesh> out;
    for (const ViewFields::ViewFieldRenderer* field : Cones) {
      const Engine::Mesh& m = *field->GetMesh();
      out.push_back({m.Vertices(), m.Normals(), m.Triangles()});
    }
    return out;
  }
};

class BatchWorkers : public ::testing::Test {
 protected:
  void TearDown() override { Engine::Jobs::SetWorkerCount(0); }
};

TEST_F(BatchWorkers, EveryConeIsItsReferenceAndTheSameBitsOnAnyWorkerCount) {
  for (const bool all : {true, false}) {
    std::vector<std::vector<DrawnMesh>> oneWorker;  // by frame
    for (const int workers : {1, 2, 3, 8}) {
      Engine::Jobs::SetWorkerCount(workers);
      Room room(all);
      // Long enough for the batch to weigh its cones and move some to the other side.
      for (int frame = 0; frame < 40; ++frame) {
        room.Move(frame);
        room.Frames(1);
        const std::vector<DrawnMesh> meshes = room.Meshes();
        const std::string what = std::to_string(room.Cones.size()) + " cones, " +
                                 std::to_string(workers) + " workers, frame " +
                                 std::to_string(frame);
        for (size_t c = 0; c < meshes.size() && (frame < 12 || frame % 4 == 0); ++c) {
          const ReferenceFan fan = ReferenceMeshData(*room.Cones[c], room.World);
          EXPECT_TRUE(SameBits(meshes[c].Vertices, fan.Vertices)) << what << ", cone " << c;
          EXPECT_TRUE(SameBits(meshes[c].Triangles, fan.Triangles)) << what << ", cone " << c;
        }
        if (workers == 1) {
          oneWorker.push_back(meshes);
          continue;
        }
        for (size_t c = 0; c < meshes.size(); ++c)
          EXPECT_TRUE(SameBits(meshes[c].Normals, oneWorker[size_t(frame)][c].Normals))
              << what << ", cone " << c;
      }
    }
  }
}

// Handed over, a cone's mesh is handed to it by whichever thread draws its last piece; what that
// thread records must let a cone that then stands still keep its mesh untouched, and still be
// the fan the world gives.
TEST_F(BatchWorkers, ConesDrawnByTheWorkersAreKeptWhileTheyStandStill) {
  for (const int workers : {2, 8}) {
    Engine::Jobs::SetWorkerCount(workers);
    Room room;
    room.Move(0);
    room.Frames(1);  // the first batch is always handed over
    std::vector<uint64_t> versions;
    for (const ViewFields::ViewFieldRenderer* field : room.Cones)
      versions.push_back(field->GetMesh()->Version());
    room.Frames(2);
    for (size_t c = 0; c < room.Cones.size(); ++c) {
      const std::string what = std::to_string(workers) + " workers, cone " + std::to_string(c);
      EXPECT_EQ(room.Cones[c]->GetMesh()->Version(), versions[c]) << what;
      const ReferenceFan fan = ReferenceMeshData(*room.Cones[c], room.World);
      EXPECT_TRUE(SameBits(room.Cones[c]->GetMesh()->Vertices(), fan.Vertices)) << what;
    }
  }
}

// A reload in the middle of a frame destroys the drawers before the batch's run: their queued
// cones must be dropped, not drawn from freed drawers.
TEST_F(BatchWorkers, ConesQueuedWhenTheSceneUnloadsAreDropped) {
  Engine::Jobs::SetWorkerCount(2);
  Room room;
  room.Frames(1);
  auto& batch = room.Scene.System<ViewFields::ViewFieldBatch>();
  room.Move(1);
  for (ViewFields::ViewFieldRenderer* field : room.Cones)
    field->GetGameObject().GetComponent<ViewFields::ViewFieldDrawer>()->LateUpdate();
  EXPECT_EQ(batch.Queued(), room.Cones.size());
  room.Scene.Unload();
  EXPECT_EQ(batch.Queued(), 0u);
  batch.Run();
  room.Frames(2);
}

}  // namespace
}  // namespace ViewFieldsTest
