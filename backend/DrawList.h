#pragma once
// Everything one frame draws, in renderer terms: instanced lit meshes, translucent meshes, floor
// sprites, billboards, ribbons, blob shadows and the interface. The scene adapter fills it; the
// renderer consumes it. Every list keeps its capacity across Clear(), so after the first frames a
// frame allocates nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Backend {

// Index into the renderer's mesh table. The built-in shapes have fixed ids.
using MeshId = uint32_t;
// Index into the renderer's texture table; 0 is a 1x1 white texture.
using TextureId = uint32_t;

enum class BuiltinMesh : MeshId { Box = 0, Sphere, Capsule, Cylinder, Crystal, FloorQuad, Count };

inline MeshId Builtin(BuiltinMesh mesh) {
  return static_cast<MeshId>(mesh);
}

// How a lit surface is shaded.
struct Surface {
  float TopEdge = 0.0f;   // 0..1: darkens the top face and a band under it (maze walls)
  float Emissive = 0.0f;  // 0 lit .. 1 flat colour (effects, cones)
  float Facets = 0.0f;    // 1: per-face normals from the surface itself; 0: the mesh's normals
  float Gloss = 0.0f;     // 0..1 highlight (crystals glint at 1)
  // Metres of dark rim drawn round the shape, so a thin figure keeps its silhouette on a pale
  // floor. [Limits: 0 (none) .. 0.2] Opaque meshes only.
  float Outline = 0.0f;
};

struct MeshInstance {
  MeshId Mesh = 0;
  Engine::Mat4 Model{1.0f};
  Engine::Rgba Color;
  Surface surface;
};

struct TransparentMesh {
  MeshId Mesh = 0;
  Engine::Mat4 Model{1.0f};
  Engine::Rgba Color;
  Surface surface;
  float SortDepth = 0.0f;  // filled by the renderer: distance along the view direction
};

enum class QuadShape : uint32_t {
  Texture = 0,  // the texture as it is
  SoftDisc,     // a round spot fading out to the rim (blob shadows, glows, particles)
  Footprint,    // a sole-shaped print
  Sparkle,      // a four-pointed star
};

// A quad in world space: centre plus two half-axes. Floor sprites lie on the floor, billboards
// face the camera (the adapter builds the axes from the camera's right and up).
struct WorldQuad {
  Engine::Vec3 Center{0.0f};
  Engine::Vec3 AxisX{0.5f, 0.0f, 0.0f};
  Engine::Vec3 AxisY{0.0f, 0.0f, 0.5f};
  Engine::Rgba Color;
  TextureId Texture = 0;
  QuadShape Shape = QuadShape::Texture;
  bool Additive = false;
};

struct RibbonVertex {
  Engine::Vec3 Position{0.0f};
  Engine::Rgba Color;
};

enum class UiMode : uint32_t { Solid = 0, Glyph = 1, Image = 2 };

// A screen rectangle in pixels, origin at the lower-left corner: min..max before `angle` turns it
// about its centre.
struct UiQuad {
  Engine::Vec2 Min{0.0f};
  Engine::Vec2 Max{0.0f};
  float Angle = 0.0f;  // radians, counter-clockwise on screen (the finish rays spin)
  Engine::Vec4 Uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1
  Engine::Rgba Color;
  float CornerRadius = 0.0f;  // pixels
  UiMode Mode = UiMode::Solid;
  TextureId Texture = 0;  // for Image; glyphs always use the font atlas
};

struct CameraView {
  Engine::Mat4 View{1.0f};
  Engine::Mat4 Projection{1.0f};
  Engine::Vec3 Position{0.0f, 10.0f, -10.0f};
  Engine::Vec3 Forward{0.0f, 0.0f, 1.0f};
  Engine::Vec3 Right{1.0f, 0.0f, 0.0f};
  Engine::Vec3 Up{0.0f, 1.0f, 0.0f};

  // A perspective camera at `position` looking along `forward`. [fov in degrees, 1..179]
  static CameraView LookAt(Engine::Vec3 position, Engine::Vec3 target, float fovDegrees,
                           float aspect, float nearPlane = 0.3f, float farPlane = 300.0f);
};

struct Lighting {
  Engine::Vec3 Direction{-0.35f, -1.0f, 0.45f};  // the way the light travels
  Engine::Rgba Light{1.0f, 0.97f, 0.92f, 1.0f};
  Engine::Rgba SkyTop{0.55f, 0.78f, 0.98f, 1.0f};
  Engine::Rgba SkyHorizon{0.85f, 0.92f, 1.0f, 1.0f};
  Engine::Rgba SkyBottom{0.93f, 0.96f, 1.0f, 1.0f};
  Engine::Rgba AmbientSky{0.72f, 0.78f, 0.9f, 1.0f};
  Engine::Rgba AmbientGround{0.55f, 0.5f, 0.5f, 1.0f};
  // Tints the sides turned from the light; blob shadows use it with their own strength.
  Engine::Rgba Shadow{0.55f, 0.55f, 0.68f, 1.0f};
  float BlobShadowAlpha = 0.35f;
};

class DrawList {
 public:
  void Clear();

  CameraView Camera;
  Lighting lighting;

  void AddMesh(MeshId mesh, const Engine::Mat4& model, Engine::Rgba color, Surface surface = {});
  void AddTransparent(MeshId mesh, const Engine::Mat4& model, Engine::Rgba color,
                      Surface surface = {});
  void AddFloorQuad(const WorldQuad& quad) { _floorQuads.push_back(quad); }
  void AddBillboard(const WorldQuad& quad) { _billboards.push_back(quad); }
  // A round soft shadow on the floor under something of `radius` metres at `position`.
  void AddBlobShadow(Engine::Vec3 position, float radius, float strength = 1.0f);
  // A ribbon through `count` points, `widths` and `colors` per point, facing the camera.
  // Fewer than two points draw nothing.
  void AddRibbon(const Engine::Vec3* points, const float* widths, const Engine::Rgba* colors,
                 size_t count);
  void AddUi(const UiQuad& quad) { _ui.push_back(quad); }

  const std::vector<MeshInstance>& Meshes() const { return _meshes; }
  std::vector<TransparentMesh>& Transparent() { return _transparent; }
  const std::vector<TransparentMesh>& Transparent() const { return _transparent; }
  const std::vector<WorldQuad>& FloorQuads() const { return _floorQuads; }
  const std::vector<WorldQuad>& Billboards() const { return _billboards; }
  const std::vector<WorldQuad>& Shadows() const { return _shadows; }
  // Triangles, three vertices each.
  const std::vector<RibbonVertex>& Ribbons() const { return _ribbons; }
  const std::vector<UiQuad>& Ui() const { return _ui; }

  // Orders the translucent meshes far to near from the camera (stable for equal depths, so
  // overlapping cones do not flicker).
  void SortTransparent();

 private:
  std::vector<MeshInstance> _meshes;
  std::vector<TransparentMesh> _transparent;
  std::vector<WorldQuad> _floorQuads;
  std::vector<WorldQuad> _billboards;
  std::vector<WorldQuad> _shadows;
  std::vector<RibbonVertex> _ribbons;
  std::vector<UiQuad> _ui;
};

}  // namespace Backend
