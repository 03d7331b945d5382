// The cone's look: transparent from creation, the fade-in to the authored opacity, and tints
// that keep whatever alpha the fade has reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "ViewFieldFixture.h"

namespace ViewFieldsTest {
namespace {

// Checks what a cone's renderer does to its material and its mesh. The material tests read alpha
// and colour after a set number of frames of kFrame seconds, so the frame count is the clock of
// the fade that Show starts. The mesh tests run no frames and call the drawing methods directly,
// so the mesh holds only what the test itself put there. Each test builds its own ConeScene, so no
// state passes between them.
constexpr double kFrame = 0.25;  // 14 frames make the default 3.5 s fade

TEST(ViewFieldRendererCreation, GivesAnEmptyNamedMeshAndAFullyTransparentOwnMaterial) {
  ConeScene s;
  auto* filter = s.Cone.GetComponent<Engine::MeshFilter>();
  auto* renderer = s.Cone.GetComponent<Engine::MeshRenderer>();

  ASSERT_NE(s.ViewField->GetMesh(), nullptr);
  EXPECT_EQ(s.ViewField->GetMesh()->Name(), "View field");
  EXPECT_EQ(s.ViewField->GetMesh()->VertexCount(), 0u);
  EXPECT_EQ(filter->GetMesh(), s.ViewField->GetMesh());

  ASSERT_NE(s.ViewField->GetMaterial(), nullptr);
  EXPECT_EQ(renderer->SharedMaterial(), s.ViewField->GetMaterial());
  EXPECT_NE(s.ViewField->GetMaterial(), s.Authored);
  // The renderer's Alpha() is the opacity the fade ends at, while the material's Alpha() is the
  // one reached so far. They must differ here, since no frame has run.
  EXPECT_FLOAT_EQ(s.ViewField->Alpha(), kAuthoredAlpha);
  EXPECT_EQ(s.ViewField->GetMaterial()->Alpha(), 0.0f);
  // Forcing both alphas to 1 leaves only red, green and blue to compare.
  EXPECT_EQ(s.ViewField->GetMaterial()->Color().WithAlpha(1.0f),
            s.Authored->Color().WithAlpha(1.0f));
  // Other cones share the authored material: it keeps its opacity.
  EXPECT_FLOAT_EQ(s.Authored->Alpha(), kAuthoredAlpha);
}

TEST(ViewFieldRendererShow, StaysTransparentUntilShownThenReachesTheAuthoredAlphaExactly) {
  ConeScene s;
  const Engine::MaterialPtr& material = s.ViewField->GetMaterial();
  // 20 frames of 0.25 s are 5 s, longer than the whole fade, so a fade that started without Show
  // would be visible here.
  s.Frames(20, kFrame);
  EXPECT_EQ(material->Alpha(), 0.0f);

  s.ViewField->Show();
  std::vector<float> alphas;
  for (int i = 0; i < 14; ++i) {
    s.Frames(1, kFrame);
    alphas.push_back(material->Alpha());
  }
  // Covers the first 13 of the 14 values: each must be above the one before and still below the
  // target. The last is left out because it has to equal the target.
  for (size_t i = 0; i + 1 < alphas.size(); ++i) {
    EXPECT_GT(alphas[i], i == 0 ? 0.0f : alphas[i - 1]) << "frame " << i;
    EXPECT_LT(alphas[i], kAuthoredAlpha) << "frame " << i;
  }
  // Exact equality, not a tolerance: the last step must land on the authored value itself, and the
  // five extra frames show that it neither overshoots nor drifts.
  EXPECT_EQ(alphas.back(), kAuthoredAlpha);
  s.Frames(5, kFrame);
  EXPECT_EQ(material->Alpha(), kAuthoredAlpha);
  EXPECT_EQ(material->Color().WithAlpha(1.0f), s.Authored->Color().WithAlpha(1.0f));
}

TEST(ViewFieldRendererSetColor, TintsDuringTheFadeWithoutMovingItsAlpha) {
  ConeScene s;
  const Engine::MaterialPtr& material = s.ViewField->GetMaterial();
  const Engine::Material hunting("Hunting", Engine::ShaderKind::Transparent,
                                 Engine::Rgba(0.9f, 0.1f, 0.1f, 1.0f));

  // The tint's own alpha is 1 but the fade stands at 0, so only the colour may be taken over.
  // Otherwise a cone not yet shown would pop into view.
  s.ViewField->SetColor(hunting);
  EXPECT_EQ(material->Color(), Engine::Rgba(0.9f, 0.1f, 0.1f, 0.0f));

  s.ViewField->Show();
  s.Frames(6, kFrame);
  const float midFade = material->Alpha();
  // With an alpha still at 0 the next check could not tell a kept mid-fade value from a reset one.
  ASSERT_GT(midFade, 0.0f);
  const Engine::Material calm("Calm", Engine::ShaderKind::Transparent,
                              Engine::Rgba(0.2f, 0.8f, 0.3f, 0.05f));
  s.ViewField->SetColor(calm);
  EXPECT_EQ(material->Color(), Engine::Rgba(0.2f, 0.8f, 0.3f, midFade));

  // 6 + 8 = 14 frames, exactly one full fade, so a tint that restarted or delayed it would leave
  // the alpha short of the target here.
  s.Frames(8, kFrame);
  EXPECT_EQ(material->Color(), Engine::Rgba(0.2f, 0.8f, 0.3f, kAuthoredAlpha));
}

TEST(ViewFieldRendererDrawFieldOfView, ReplacesTheMeshAndRecomputesItsNormals) {
  ConeScene s;
  const std::vector<Vec3> big{{0, 0, 0}, {-1, 0, 2}, {0, 0, 2}, {1, 0, 2}, {2, 0, 0}};
  const std::vector<int32_t> bigFan{0, 1, 2, 0, 2, 3, 0, 3, 4};
  // The larger fan goes first, so that vertices or indices left over from it would show up after
  // the smaller one is drawn.
  s.ViewField->DrawFieldOfView(big, bigFan);
  const std::vector<Vec3> small{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  const std::vector<int32_t> smallFan{0, 1, 2};
  s.ViewField->DrawFieldOfView(small, smallFan);

  const Engine::Mesh& mesh = s.Mesh();
  EXPECT_EQ(mesh.Vertices(), small);
  EXPECT_EQ(mesh.Triangles(), smallFan);
  ASSERT_EQ(mesh.Normals().size(), small.size());
  // The edges (0, 0, 1) and (1, 0, 0), crossed in that order, give (0, 1, 0). Reversing the
  // winding would turn the normals down.
  for (const Vec3& n : mesh.Normals()) ExpectNear(n, Engine::kVec3Up, 1e-6f);
}

// The drawer hands its fan over without copies (its normals worked out, or written straight into
// the mesh); every way must leave the mesh as the plain one does, whatever it held before.
TEST(ViewFieldRendererDrawFieldOfView, EveryWayOfDrawingLeavesTheSameMesh) {
  struct Draw {
    std::vector<Vec3> Vertices;
    std::vector<int32_t> Triangles;
  };
  // The order matters, as each draw lands on the mesh the previous one left: 5 vertices shrink to
  // 3, stay at 3, grow to 4 and shrink to 3 again.
  const std::vector<Draw> draws = {
      {{{0, 0, 0}, {-1, 0, 2}, {0, 0, 2}, {1, 0, 2}, {2, 0, 0}}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}},  // fewer vertices
      {{{0, 0, 0}, {0, 0, 3}, {3, 0, 0}}, {0, 1, 2}},  // the same triangles again
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}}, {0, 1, 2, 0, 2, 3}},
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 5}},  // an index past the end is refused
  };
  // A fresh mesh on each call keeps earlier draws out of the normals. The result of SetTriangles
  // is not checked, because the last draw's index 5 is refused here too.
  auto normalsOf = [](const Draw& d) {
    Engine::Mesh m;
    m.SetVertices(d.Vertices);
    m.SetTriangles(d.Triangles);
    m.RecalculateNormals();
    return m.Normals();
  };
  using Way = std::function<void(ViewFields::ViewFieldRenderer&, const Draw&)>;
  const std::vector<std::pair<const char*, Way>> ways = {
      {"with its normals",
       [&](ViewFields::ViewFieldRenderer& r, const Draw& d) {
         r.DrawFieldOfView(d.Vertices, d.Triangles, normalsOf(d));
       }},
      {"with normals of another count",
       [](ViewFields::ViewFieldRenderer& r, const Draw& d) {
         // One normal for three or more vertices cannot be used as given, yet the mesh must still
         // end up with the plain way's normals.
         r.DrawFieldOfView(d.Vertices, d.Triangles, std::vector<Vec3>(1, Vec3(0.0f)));
       }},
      {"written into the mesh",
       [&](ViewFields::ViewFieldRenderer& r, const Draw& d) {
         // The storage has to be filled between BeginFieldOfView and EndFieldOfView, with one
         // vertex and one normal for each vertex asked for.
         const Engine::Mesh::VertexStorage storage = r.BeginFieldOfView(d.Vertices.size());
         const std::vector<Vec3> normals = normalsOf(d);
         std::copy(d.Vertices.begin(), d.Vertices.end(), storage.Vertices.begin());
         std::copy(normals.begin(), normals.end(), storage.Normals.begin());
         r.EndFieldOfView(d.Triangles);
       }},
  };
  for (const auto& [name, way] : ways) {
    // Both scenes live through all the draws of one way, so their meshes share the same history,
    // and the next way starts from new ones.
    ConeScene plain;
    ConeScene other;
    for (size_t i = 0; i < draws.size(); ++i) {
      // Colours from someone else are dropped as a cleared mesh drops them.
      const std::vector<Engine::Rgba> colours(draws[i].Vertices.size(), Engine::Rgba(1, 0, 0, 1));
      plain.ViewField->GetMesh()->SetColors(colours);
      other.ViewField->GetMesh()->SetColors(colours);
      plain.ViewField->DrawFieldOfView(draws[i].Vertices, draws[i].Triangles);
      way(*other.ViewField, draws[i]);
      const Engine::Mesh& expected = plain.Mesh();
      const Engine::Mesh& actual = other.Mesh();
      EXPECT_EQ(actual.Vertices(), expected.Vertices()) << name << ", draw " << i;
      EXPECT_EQ(actual.Triangles(), expected.Triangles()) << name << ", draw " << i;
      EXPECT_EQ(actual.Normals(), expected.Normals()) << name << ", draw " << i;
      EXPECT_TRUE(actual.Colors().empty()) << name << ", draw " << i;
    }
  }
}

}  // namespace
}  // namespace ViewFieldsTest
