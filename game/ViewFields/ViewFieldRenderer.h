#pragma once
// The cone a monster shows on the floor: owns the rebuilt mesh and this cone's own material.
// The cone starts fully transparent; Show fades it in and SetColor tints it per monster state.
// Its mesh holder's node is the cone's origin and orientation: vertices are in that node's
// local space, so the mesh follows the monster without being rebuilt in world space.
//
// Lifecycle: Awake builds the mesh and the material copy; the vision calls Init on its own
// creation, before any first frame; the ViewFieldDrawer rebuilds the mesh after every frame.
// Threads: main thread only. Jobs read a Data snapshot, never the component.
#include <cstdint>
#include <span>

#include "engine/Core/Component.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"
#include "engine/Render/Material.h"
#include "engine/Render/Mesh.h"
#include "engine/Tween/TweenHandle.h"
#include "game/ViewFields/ViewFieldSettings.h"

namespace Engine {
class MeshFilter;
class MeshRenderer;
class Transform;
}  // namespace Engine

namespace ViewFields {

class ViewFieldRenderer final : public Engine::Component {
 public:
  // One cone's input to the jobs, taken from the cone's node and settings at one moment.
  // Plain data: copied into frame buffers and read by worker threads.
  struct Data {
    float Heading;                    // of the cone's node: its Euler y, degrees
    Engine::Vec3 Position;            // world origin of every ray
    Engine::Mat4 WorldToLocalMatrix;  // of the cone's node
    float MeshResolution;             // rays per degree
    float RangeOfView;                // forward ray length, metres
    float BackRangeOfView;            // around ray length, metres
    float AngleOfView;                // degrees
    float LeftoverAngleOfView;        // 360 - AngleOfView
    int32_t ForwardViewStepsCount;    // F
    int32_t AroundViewStepsCount;     // A
    Engine::LayerSet ObstacleLayer;

    Data() = default;
    explicit Data(const ViewFieldRenderer& renderer);

    // R = F + A; V = R + 1; T = 3R - 3. Meaningful only when Problem() is null.
    int32_t RaycastsCount() const { return ForwardViewStepsCount + AroundViewStepsCount; }
    int32_t VerticesCount() const { return RaycastsCount() + 1; }
    int32_t TrianglesCount() const { return 3 * RaycastsCount() - 3; }
    // Null when a fan can be built from this record, otherwise why not.
    const char* Problem() const {
      return ViewFieldSettings::StepCountsProblem(ForwardViewStepsCount, AroundViewStepsCount);
    }
  };

  // Authored wiring. Unset holders are looked up on this object in Awake.
  void SetMeshFilter(Engine::MeshFilter* meshFilter) { _meshFilter = meshFilter; }
  void SetRenderer(Engine::MeshRenderer* renderer) { _renderer = renderer; }
  // Seconds of the fade-in. [Limits: >= 0] [Default: 3.5]
  float ShowDuration() const { return _showDuration; }
  void SetShowDuration(float seconds) { _showDuration = seconds; }

  // Stores the settings. They must not change after the drawer's first frame.
  void Init(float meshResolution, float range, float backRange, float angle,
            Engine::LayerSet obstacleMask);
  void Init(const ViewFieldSettings& settings);

  // Fades the cone's alpha from where it is now to the authored opacity over ShowDuration; the
  // colour is left alone. A second Show restarts the fade from the alpha reached so far.
  void Show();
  // Takes red, green and blue of `stateMaterial` and keeps this cone's present alpha, so a tint
  // in the middle of the fade leaves the fade where it is.
  void SetColor(const Engine::Material& stateMaterial);
  // Replaces the mesh's vertices and triangles and recomputes its normals. Reuses the mesh's
  // storage, so equal sizes every frame allocate nothing.
  void DrawFieldOfView(std::span<const Engine::Vec3> vertices, std::span<const int32_t> triangles);
  // The same with the normals already worked out (one per vertex, as RecalculateNormals gives
  // them; see Mesh::FanNormals). Normals of another count are recomputed instead.
  void DrawFieldOfView(std::span<const Engine::Vec3> vertices, std::span<const int32_t> triangles,
                       std::span<const Engine::Vec3> normals);
  // DrawFieldOfView without the copies, for the drawer: BeginFieldOfView hands out the mesh's own
  // storage for `vertexCount` vertices and their normals (empty without a mesh), which the
  // drawer's jobs fill; EndFieldOfView then sets the triangles, left alone when the mesh already
  // has these. The mesh ends as DrawFieldOfView with the same data would leave it. Nothing may
  // read the mesh in between.
  Engine::Mesh::VertexStorage BeginFieldOfView(size_t vertexCount);
  void EndFieldOfView(std::span<const int32_t> triangles);
  // The same for a caller that compared `triangles` with the mesh's itself while nothing else
  // touched the mesh (on a worker, off the main thread's path): `held` is what it found.
  void EndFieldOfView(std::span<const int32_t> triangles, bool held);

  float MeshResolution() const { return _meshResolution; }
  float Range() const { return _range; }
  float BackRange() const { return _backRange; }
  float Angle() const { return _angle; }
  Engine::LayerSet ObstacleMask() const { return _obstacleMask; }
  ViewFieldSettings Settings() const;
  // The opacity the cone fades in to, read from the authored material in Awake.
  float Alpha() const { return _alpha; }
  // Null before Awake.
  const Engine::MeshPtr& GetMesh() const { return _mesh; }
  // This cone's own material; null before Awake or without a renderer.
  const Engine::MaterialPtr& GetMaterial() const { return _material; }
  // The node whose pose the fan is cast from: the mesh holder's, or this object's without one.
  const Engine::Transform& ConeNode() const;

  void Awake() override;

 private:
  // The cone's mesh storage for its settings' ray count, so its first drawing in play (it may be
  // out of view for a long time) allocates nothing.
  void ReserveMesh();
  float _showDuration = 3.5f;
  Engine::MeshFilter* _meshFilter = nullptr;
  Engine::MeshRenderer* _renderer = nullptr;
  float _alpha = 0.0f;
  float _meshResolution = 0.0f;
  float _range = 0.0f;
  float _backRange = 0.0f;
  float _angle = 0.0f;
  Engine::MeshPtr _mesh;
  Engine::MaterialPtr _material;
  Engine::LayerSet _obstacleMask;
  Engine::TweenHandle _showTween;
};

}  // namespace ViewFields
