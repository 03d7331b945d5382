/*
 * Takes a cone's settings and pose into the records the ray jobs read, and puts the finished fan
 * into the cone's mesh. Init and Awake may come in either order: both call ReserveMesh, which
 * gives up quietly until there is a mesh and usable step counts. DrawFieldOfView takes finished
 * arrays, while BeginFieldOfView and EndFieldOfView bracket a caller that fills the mesh's own
 * storage. Show and SetColor work on the material copy made in Awake and do nothing without it.
 */
#include "game/ViewFields/ViewFieldRenderer.h"

#include <algorithm>
#include <memory>

#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Tween/Tween.h"

namespace ViewFields {

// Fills every field, since the default constructor leaves them unset. With 60 degrees at 3 rays
// per degree, 300 degrees are left over, giving 180 forward and 900 around steps. ReserveMesh does
// the same sums, so its storage fits this fan. The counts are not checked here: ask Problem()
// before using them.
ViewFieldRenderer::Data::Data(const ViewFieldRenderer& renderer) {
  const Engine::Transform& node = renderer.ConeNode();
  // The heading alone: the node's full Euler angles cost three times as much, and the matrix
  // below holds the rest of its turn.
  Heading = Engine::Math::ToHeading(node.Rotation());
  Position = node.Position();
  WorldToLocalMatrix = node.WorldToLocalMatrix();
  MeshResolution = renderer._meshResolution;
  RangeOfView = renderer._range;
  BackRangeOfView = renderer._backRange;
  AngleOfView = renderer._angle;
  LeftoverAngleOfView = 360.0f - AngleOfView;
  ForwardViewStepsCount = ViewFieldSettings::StepsCount(AngleOfView, MeshResolution);
  AroundViewStepsCount = ViewFieldSettings::StepsCount(LeftoverAngleOfView, MeshResolution);
  ObstacleLayer = renderer._obstacleMask;
}

void ViewFieldRenderer::Init(float meshResolution, float range, float backRange, float angle,
                             Engine::LayerSet obstacleMask) {
  _meshResolution = meshResolution;
  _range = range;
  _backRange = backRange;
  _angle = angle;
  _obstacleMask = obstacleMask;
  ReserveMesh();
}

void ViewFieldRenderer::ReserveMesh() {
  // Null when Init runs before Awake, which calls this again once the mesh exists.
  if (!_mesh) return;
  const int32_t forward = ViewFieldSettings::StepsCount(_angle, _meshResolution);
  const int32_t around = ViewFieldSettings::StepsCount(360.0f - _angle, _meshResolution);
  // Also the way out when Awake runs first, with the settings still zero. Past this line both
  // counts are at least 1, so 3 * rays - 3 cannot wrap below zero; 1,080 rays reserve 1,081
  // vertices and 3,237 indices.
  if (ViewFieldSettings::StepCountsProblem(forward, around)) return;
  const auto rays = static_cast<size_t>(forward) + static_cast<size_t>(around);
  _mesh->Reserve(rays + 1, 3 * rays - 3);
}

void ViewFieldRenderer::Init(const ViewFieldSettings& settings) {
  Init(settings.MeshResolution, settings.Range, settings.BackRange, settings.Angle,
       settings.ObstacleMask);
}

ViewFieldSettings ViewFieldRenderer::Settings() const {
  ViewFieldSettings s;
  s.MeshResolution = _meshResolution;
  s.Range = _range;
  s.BackRange = _backRange;
  s.Angle = _angle;
  s.ObstacleMask = _obstacleMask;
  return s;
}

const Engine::Transform& ViewFieldRenderer::ConeNode() const {
  return _meshFilter ? _meshFilter->GetTransform() : GetTransform();
}

void ViewFieldRenderer::Awake() {
  if (!_meshFilter) _meshFilter = GetComponent<Engine::MeshFilter>();
  if (!_renderer) _renderer = GetComponent<Engine::MeshRenderer>();

  _mesh = std::make_shared<Engine::Mesh>("View field");
  if (_meshFilter) _meshFilter->SetMesh(_mesh);
  ReserveMesh();

  if (!_renderer) return;
  const Engine::MaterialPtr& authored = _renderer->GetMaterial();
  // Read before the next line clears it, as Show fades to this value. The clone is taken after
  // that, so it starts out transparent.
  _alpha = authored->Alpha();
  authored->SetAlpha(0.0f);
  _material = authored->Clone();
  _renderer->SetMaterial(_material);
}

void ViewFieldRenderer::Show() {
  if (!_material) return;
  // Two fades at once would fight over the alpha every update.
  _showTween.Kill();
  _showTween = Engine::Tween::Fade(GetScene(), *_material, _alpha, _showDuration, &GetGameObject());
}

void ViewFieldRenderer::SetColor(const Engine::Material& stateMaterial) {
  if (!_material) return;
  _material->SetColor(stateMaterial.Color().WithAlpha(_material->Alpha()));
}

void ViewFieldRenderer::DrawFieldOfView(std::span<const Engine::Vec3> vertices,
                                        std::span<const int32_t> triangles) {
  if (!_mesh) return;
  _mesh->Clear();
  _mesh->SetVertices(vertices);
  _mesh->SetTriangles(triangles);
  // Comes last because the normals follow from both the vertices and the triangles.
  _mesh->RecalculateNormals();
}

void ViewFieldRenderer::DrawFieldOfView(std::span<const Engine::Vec3> vertices,
                                        std::span<const int32_t> triangles,
                                        std::span<const Engine::Vec3> normals) {
  if (!_mesh) return;
  if (normals.size() != vertices.size()) {
    DrawFieldOfView(vertices, triangles);
    return;
  }
  // Ends as clearing the mesh and setting everything would, but the fan's index list, the same
  // every frame, is neither copied nor checked again.
  if (!_mesh->Colors().empty()) _mesh->SetColors({});
  _mesh->SetVerticesAndNormals(vertices, normals);
  if (!std::ranges::equal(_mesh->Triangles(), triangles)) _mesh->SetTriangles(triangles);
}

Engine::Mesh::VertexStorage ViewFieldRenderer::BeginFieldOfView(size_t vertexCount) {
  if (!_mesh) return {};
  // Dropped here because neither EndFieldOfView touches the colours.
  if (!_mesh->Colors().empty()) _mesh->SetColors({});
  return _mesh->EditVertices(vertexCount);
}

void ViewFieldRenderer::EndFieldOfView(std::span<const int32_t> triangles) {
  if (!_mesh) return;
  if (!std::ranges::equal(_mesh->Triangles(), triangles)) _mesh->SetTriangles(triangles);
}

void ViewFieldRenderer::EndFieldOfView(std::span<const int32_t> triangles, bool held) {
  // A wrong true would leave old triangles on the new vertices; a wrong false only costs setting
  // the same list again.
  if (_mesh && !held) _mesh->SetTriangles(triangles);
}

}  // namespace ViewFields
