/*
 * Turns the state of a scene into a DrawList for the Renderer, rebuilt from scratch on each
 * Collect call. Collect first settles lighting, camera and sky, then gathers meshes, figures,
 * sprites, particles, trails, interface and debug overlay. The camera has to come first, because
 * billboards and particles are spanned by the camera axes already written to the list. Engine
 * meshes reach the GPU through a cache that lives across frames: Resolve finds the entry and
 * Upload refreshes it when the mesh version has moved on. Static meshes are normalised so that
 * equal shapes share one GPU mesh, which suits the renderer's instancing per mesh.
 */
#include "backend/SceneCollector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "backend/FigurePoser.h"
#include "backend/GpuMesh.h"
#include "backend/MeshData.h"
#include "backend/OverlayPainter.h"
#include "backend/Renderer.h"
#include "backend/TextLayout.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "engine/Debug/DebugDraw.h"
#include "engine/Render/Camera.h"
#include "engine/Render/Look.h"
#include "engine/Render/Material.h"
#include "engine/Render/Mesh.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Render/RenderSettings.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Render/Trail.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"
#include "engine/UI/UISystem.h"

namespace Backend {

using Engine::Mat4;
using Engine::Rgba;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// The monster's attack plays on its own animator layer (see the monster's animator).
constexpr int kAttackLayer = 1;

// Tints channel by channel, alpha included: a tint with alpha 0.5 halves the opacity of a particle
// or trail as well as scaling its colour.
Rgba Multiply(Rgba a, Rgba b) {
  return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A};
}

}  // namespace

// An object without a Look is treated as Matte. The result is a starting point: CollectRenderers
// may still set Emissive on it.
Surface SceneCollector::SurfaceOf(const Engine::Look* look) {
  Surface surface;
  surface.Facets = 1.0f;
  switch (look ? look->Finish() : Engine::SurfaceFinish::Matte) {
    case Engine::SurfaceFinish::CappedWall:
      surface.TopEdge = 1.0f;
      break;
    case Engine::SurfaceFinish::Glossy:
      surface.Gloss = 1.0f;
      break;
    case Engine::SurfaceFinish::Matte:
      break;
  }
  return surface;
}

Engine::FigureModel SceneCollector::FigureOf(const Engine::Look* look) {
  return look ? look->Figure() : Engine::FigureModel::Stickman;
}

// Without a Look, an animator with a controller, or a layer to read, the figure gets the default
// pose. Otherwise layer 0 picks the motion by state name, and its normalized time says how far
// along it is.
FigurePose SceneCollector::PoseOf(const Engine::Look* look, const Engine::Animator* animator) {
  FigurePose pose;
  if (!look || !animator || !animator->Controller() || animator->LayerCount() <= 0) return pose;
  const Engine::AnimatorStateInfo base = animator->GetCurrentStateInfo(0);
  pose.Motion = look->MotionFor(base.Name);
  pose.Time = base.NormalizedTime;
  // The attack is blended over the base motion, so it travels in its own fields. It counts only
  // while the layer's current state maps to the Attack motion; in another state the layer's weight
  // is ignored and the figure keeps its base motion.
  if (animator->LayerCount() > kAttackLayer) {
    const Engine::AnimatorStateInfo attack = animator->GetCurrentStateInfo(kAttackLayer);
    if (look->MotionFor(attack.Name) == Engine::FigureMotion::Attack) {
      pose.Attack = animator->GetLayerWeight(kAttackLayer);
      pose.AttackTime = attack.NormalizedTime;
    }
  }
  return pose;
}

// An explicit shape on the Look wins. Auto, or no Look at all, falls through to the last line,
// where the blend mode decides: additive particles become sparkles, the rest soft discs. Callers
// use this when no picture was found.
QuadShape SceneCollector::ShapeOf(const Engine::Look* look, bool additive) {
  switch (look ? look->Shape() : Engine::SpriteShape::Auto) {
    case Engine::SpriteShape::SoftDisc:
      return QuadShape::SoftDisc;
    case Engine::SpriteShape::Footprint:
      return QuadShape::Footprint;
    case Engine::SpriteShape::Sparkle:
      return QuadShape::Sparkle;
    case Engine::SpriteShape::Auto:
      break;
  }
  return additive ? QuadShape::Sparkle : QuadShape::SoftDisc;
}

// Returns the up-to-date cache entry for a mesh, or null when there is no mesh or it has no
// triangles. The pointer refers into the cache, so use it before the sweep at the end of Collect
// can erase entries.
const SceneCollector::MeshEntry* SceneCollector::Resolve(
    const std::shared_ptr<Engine::Mesh>& mesh) {
  if (!mesh) return nullptr;
  // The key is the bare address, which can be reused after a mesh dies. Comparing the locked
  // Source with the mesh catches that, and also catches an entry that was inserted just now.
  MeshEntry& entry = _meshes[mesh.get()];
  if (entry.Source.lock() != mesh) {
    // A new mesh at the address of one that is gone.
    if (entry.Dynamic) _freeDynamic.push_back(entry.Gpu);
    // Resetting the entry forgets the old version and transform, so the version check below
    // uploads the new mesh as a first upload. The old dynamic buffer was queued for reuse just
    // before, since its id would be lost here.
    entry = MeshEntry{};
    entry.Source = mesh;
  }
  if (entry.Version != mesh->Version()) Upload(entry, *mesh);
  return entry.Empty ? nullptr : &entry;
}

// Has two paths. The first upload of a mesh goes to a normalised, possibly shared GPU mesh; a
// later change moves the entry to a buffer of its own for good. Both leave FromUnit as the matrix
// from stored vertices back to the mesh's own space.
void SceneCollector::Upload(MeshEntry& entry, const Engine::Mesh& mesh) {
  // The all-ones version marks an entry that has not been uploaded yet, so this has to be read
  // before Version is overwritten.
  const bool firstUpload = entry.Version == ~uint64_t{0};
  entry.Version = mesh.Version();
  entry.Empty = mesh.TriangleCount() == 0;
  if (!firstUpload && !entry.Dynamic) {
    // Rewritten after it was first drawn (a view-field cone): it gets a buffer of its own that is
    // updated in place from now on.
    entry.Dynamic = true;
    // The static GPU mesh is left behind, not overwritten, because other entries may draw with the
    // same id through _shared. Recycled ids are taken first, as the renderer keeps each mesh it
    // creates for its whole life.
    if (!_freeDynamic.empty()) {
      entry.Gpu = _freeDynamic.back();
      _freeDynamic.pop_back();
    } else {
      entry.Gpu = _renderer.CreateMesh(MeshData{});
    }
  }
  if (entry.Dynamic) {
    // Dynamic vertices are stored as they are, without scaling or a lookup for sharing, so the
    // matrix back to mesh space is the identity.
    entry.FromUnit = Mat4(1.0f);
    _renderer.Mesh(entry.Gpu).Upload(mesh.Vertices(), mesh.Normals(), {}, mesh.Triangles());
    ++_uploads;
    return;
  }
  // Static meshes are stored scaled into the unit cube around the origin (the lit shader reads
  // the top edge at y = 0.5), so a box of any size is the same mesh.
  const Vec3 lo = mesh.BoundsMin();
  const Vec3 centre = 0.5f * (lo + mesh.BoundsMax());
  Vec3 size = mesh.BoundsMax() - lo;
  // A flat mesh has no extent along one axis; a size of 1 there avoids dividing by zero and keeps
  // FromUnit invertible. The negated comparison also catches NaN.
  for (int i = 0; i < 3; ++i)
    if (!(size[i] > 1e-6f)) size[i] = 1.0f;
  // Scale acts first, then the shift. A box from (0,0,0) to (4,2,1) has centre (2,1,0.5) and size
  // (4,2,1); its corner (4,2,1) is stored as (0.5,0.5,0.5), and FromUnit takes x back to 0.5 * 4 +
  // 2 = 4.
  entry.FromUnit = glm::translate(Mat4(1.0f), centre) * glm::scale(Mat4(1.0f), size);
  _unitPositions.resize(mesh.VertexCount());
  for (size_t i = 0; i < mesh.VertexCount(); ++i)
    _unitPositions[i] = (mesh.Vertices()[i] - centre) / size;
  // Positions, normals and triangles are all part of the lookup. A hit costs no upload and lets
  // boxes of different sizes be drawn as instances of one mesh.
  if (const MeshId* shared = _shared.Find(_unitPositions, mesh.Normals(), mesh.Triangles())) {
    entry.Gpu = *shared;
    return;
  }
  entry.Gpu = _renderer.CreateMesh(MeshData{});
  _renderer.Mesh(entry.Gpu).Upload(_unitPositions, mesh.Normals(), {}, mesh.Triangles());
  _shared.Add(_unitPositions, mesh.Normals(), mesh.Triangles(), entry.Gpu);
  ++_uploads;
}

void SceneCollector::CollectOverlay(Engine::Scene& scene, Vec2 viewport, DrawList& out) {
  const auto now = std::chrono::steady_clock::now();
  Engine::DebugDraw* debug = scene.FindSystem<Engine::DebugDraw>();
  // The first call has no earlier time to measure from, so it records nothing. The time is stored
  // below even while the overlay is off, so a later reading covers one interval between calls
  // rather than the whole time it was hidden.
  if (debug && _lastCollect != std::chrono::steady_clock::time_point{})
    debug->RecordFrame(std::chrono::duration<float, std::milli>(now - _lastCollect).count());
  _lastCollect = now;
  if (debug && debug->Enabled()) OverlayPainter::Paint(*debug, viewport, _renderer.Font(), out);
}

void SceneCollector::Collect(Engine::Scene& scene, int width, int height, DrawList& out) {
  out.Clear();
  ++_frame;
  // A minimised window can report a size of 0; at least one pixel each way keeps the aspect ratio
  // viewport.x / viewport.y finite.
  width = std::max(width, 1);
  height = std::max(height, 1);
  const Vec2 viewport(static_cast<float>(width), static_cast<float>(height));

  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  Engine::RenderSettings& settings = scene.System<Engine::RenderSettings>();
  Lighting& light = out.lighting;
  light.Direction = settings.LightDirection();
  // A NaN or infinite intensity would spread into the light colour and from there into what it
  // lights, so it falls back to 1.
  const float intensity =
      std::isfinite(settings.LightIntensity()) ? settings.LightIntensity() : 1.0f;
  const Rgba lc = settings.LightColor();
  light.Light = {lc.R * intensity, lc.G * intensity, lc.B * intensity, 1.0f};
  light.AmbientSky = settings.AmbientColor();
  // Light from below is the ambient colour moved 60% of the way to the shadow colour: a channel
  // with ambient 1.0 and shadow 0.5 ends at 0.7.
  light.AmbientGround = Rgba::Lerp(settings.AmbientColor(), settings.ShadowColor(), 0.6f);
  light.Shadow = settings.ShadowColor();

  Engine::Camera* camera = registry.MainCamera();
  if (camera) {
    const Engine::Transform& t = camera->GetTransform();
    out.Camera.View = camera->ViewMatrix();
    out.Camera.Projection = camera->ProjectionMatrix(viewport);
    out.Camera.Position = t.Position();
    out.Camera.Forward = t.Forward();
    out.Camera.Right = t.Right();
    out.Camera.Up = t.Up();
  } else {
    out.Camera = CameraView::LookAt({0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, 60.0f,
                                    viewport.x / viewport.y);
  }
  const Engine::Material* sky = settings.SkyMaterial().get();
  // The gradient needs a sky material and, if there is a camera, one that clears to the sky.
  // Otherwise the three sky colours are set equal, which gives a plain background through the same
  // fields.
  if (sky && (!camera || camera->ClearMode() == Engine::CameraClear::Sky)) {
    light.SkyTop = sky->SkyTop();
    light.SkyHorizon = sky->SkyHorizon();
    light.SkyBottom = sky->SkyBottom();
  } else {
    const Rgba c = camera ? camera->ClearColor() : Rgba(0.6f, 0.8f, 1.0f, 1.0f);
    light.SkyTop = light.SkyHorizon = light.SkyBottom = c;
  }

  CollectRenderers(scene, out);
  CollectFigures(scene, out);
  CollectSprites(scene, out);
  CollectEffects(scene, out);
  CollectInterface(scene, out);
  CollectOverlay(scene, viewport, out);

  // Meshes that are gone give their buffers back now and then, not every frame.
  if (_frame % 600 == 0) {
    // Runs after the collecting steps, so no entry is erased while they use it. Only dynamic ids
    // go back to the free list: a static id stays registered in _shared, and reusing it would
    // change the shape of other objects.
    for (auto it = _meshes.begin(); it != _meshes.end();) {
      if (it->second.Source.expired()) {
        if (it->second.Dynamic) _freeDynamic.push_back(it->second.Gpu);
        it = _meshes.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void SceneCollector::CollectRenderers(Engine::Scene& scene, DrawList& out) {
  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  for (Engine::MeshRenderer* r : registry.MeshRenderers()) {
    if (!r || !r->IsVisible()) continue;
    Engine::MeshFilter* filter = r->GetMeshFilter();
    if (!filter) continue;
    const MeshEntry* entry = Resolve(filter->GetMesh());
    if (!entry) continue;
    const Engine::Material* material = r->SharedMaterial().get();
    const Engine::ShaderKind kind = material ? material->Shader() : Engine::ShaderKind::Lit;
    // The sky is described by the colours in the lighting, so a mesh with a sky material is not
    // drawn as an object.
    if (kind == Engine::ShaderKind::Sky) continue;
    Rgba color = material ? material->Color() : Rgba();
    Surface surface = SurfaceOf(r->GetGameObject().GetComponent<Engine::Look>());
    if (material) {
      const Rgba e = material->Emission();
      // Emission brightens the base colour, capped at 1 per channel, and its average becomes the
      // emissive share: (0.6, 0.3, 0) gives 0.3. Kinds other than Lit overwrite that share with 1
      // below.
      if (e.R + e.G + e.B > 0.0f) {
        color = {std::min(color.R + e.R, 1.0f), std::min(color.G + e.G, 1.0f),
                 std::min(color.B + e.B, 1.0f), color.A};
        surface.Emissive = std::clamp((e.R + e.G + e.B) / 3.0f, 0.0f, 1.0f);
      }
    }
    // FromUnit must be applied first, on the right, to restore the mesh's real size and place
    // before the object's own transform.
    const Mat4 model = r->GetTransform().LocalToWorldMatrix() * entry->FromUnit;
    switch (kind) {
      case Engine::ShaderKind::Lit:
        out.AddMesh(entry->Gpu, model, color.WithAlpha(1.0f), surface);
        break;
      case Engine::ShaderKind::Unlit:
        surface.Emissive = 1.0f;
        out.AddMesh(entry->Gpu, model, color.WithAlpha(1.0f), surface);
        break;
      // The remaining shader kinds are drawn as translucent and keep their alpha, while the two
      // cases above force it to 1. A fully transparent one is dropped here.
      default:
        if (color.A <= 0.0f) break;
        surface.Emissive = 1.0f;
        out.AddTransparent(entry->Gpu, model, color, surface);
        break;
    }
  }
}

void SceneCollector::CollectFigures(Engine::Scene& scene, DrawList& out) {
  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  for (Engine::SkinnedModelRenderer* r : registry.SkinnedModels()) {
    if (!r || !r->IsVisible()) continue;
    const Engine::Look* look = r->GetGameObject().GetComponent<Engine::Look>();
    const Engine::FigureModel model = FigureOf(look);
    // The animator may sit on a parent of the object that carries the renderer, so the search goes
    // up the hierarchy.
    const FigurePose pose =
        PoseOf(look, r->GetGameObject().GetComponentInParent<Engine::Animator>());
    const Engine::Material* material = r->SharedMaterial().get();
    const Rgba body = material ? material->Color() : Rgba(0.95f, 0.95f, 0.95f, 1.0f);
    const Engine::Transform& t = r->GetTransform();
    FigurePoser::Pose(model, pose, t.LocalToWorldMatrix(), body.WithAlpha(1.0f), out);
    // The floor is the plane y = 0: a figure high above it (a monster dropping in) casts a
    // smaller, fainter shadow.
    const Vec3 p = t.Position();
    const float scale = std::max(t.LossyScale().x, t.LossyScale().z);
    const float height = std::max(p.y, 0.0f);
    // At y = 6 fade is 0.5, and from 9.6 upwards it stays at 0.2. A monster of scale 1 at y = 6
    // gets a radius of 0.95 * (0.6 + 0.4 * 0.5) = 0.76.
    const float fade = std::clamp(1.0f - height / 12.0f, 0.2f, 1.0f);
    const float radius =
        (model == Engine::FigureModel::Monster ? 0.95f : 0.5f) * scale * (0.6f + 0.4f * fade);
    // The shadow lies 0.01 above the floor so the two surfaces do not fight for depth. For a
    // figure below y = 0 it follows the figure down.
    out.AddBlobShadow({p.x, std::min(p.y, 0.0f) + 0.01f, p.z}, radius, fade);
  }
}

void SceneCollector::CollectSprites(Engine::Scene& scene, DrawList& out) {
  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  for (Engine::SpriteRenderer* s : registry.Sprites()) {
    if (!s || !s->IsVisible() || s->Color().A <= 0.0f) continue;
    const Mat4& m = s->GetTransform().LocalToWorldMatrix();
    const Vec2 half = 0.5f * s->Size();
    WorldQuad q;
    q.Center = Vec3(m[3]);
    q.Color = s->Color();
    q.Texture = _renderer.SpriteTexture(s->SpriteName());
    // Texture id 0 means that no picture was found, so a shape drawn without a picture takes its
    // place.
    q.Shape = q.Texture != 0 ? QuadShape::Texture
                             : ShapeOf(s->GetGameObject().GetComponent<Engine::Look>(), false);
    // The axes are half extents from the centre. Matrix columns carry the object's rotation and
    // scale: X and Z lay the sprite flat, X and Y stand it up. A billboard ignores the rotation
    // and takes just the scale, made positive so that a negative one does not mirror it.
    switch (s->Facing()) {
      case Engine::SpriteFacing::Floor:
        q.AxisX = Vec3(m[0]) * half.x;
        q.AxisY = Vec3(m[2]) * half.y;
        out.AddFloorQuad(q);
        break;
      case Engine::SpriteFacing::Upright:
        q.AxisX = Vec3(m[0]) * half.x;
        q.AxisY = Vec3(m[1]) * half.y;
        out.AddBillboard(q);
        break;
      case Engine::SpriteFacing::Billboard: {
        const Vec3 scale = s->GetTransform().LossyScale();
        q.AxisX = out.Camera.Right * (half.x * std::abs(scale.x));
        q.AxisY = out.Camera.Up * (half.y * std::abs(scale.y));
        out.AddBillboard(q);
        break;
      }
    }
  }
}

void SceneCollector::CollectEffects(Engine::Scene& scene, DrawList& out) {
  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  for (Engine::ParticleSystem* ps : registry.ParticleSystems()) {
    if (!ps || ps->ParticleCount() == 0 || !ps->IsActiveAndEnabled()) continue;
    const Engine::Material* material = ps->GetMaterial().get();
    // One quad serves the whole system: blend mode, picture and shape are set once, while centre,
    // axes and colour are rewritten for each particle.
    WorldQuad q;
    q.Additive = material && material->Shader() == Engine::ShaderKind::Additive;
    q.Texture = material ? _renderer.SpriteTexture(material->Texture()) : 0;
    q.Shape = q.Texture != 0
                  ? QuadShape::Texture
                  : ShapeOf(ps->GetGameObject().GetComponent<Engine::Look>(), q.Additive);
    const Rgba tint = material ? material->Color() : Rgba();
    for (size_t i = 0; i < ps->ParticleCount(); ++i) {
      const Engine::ParticleSystem::Particle& p = ps->ParticleAt(i);
      if (!(p.Size > 0.0f) || p.Color.A <= 0.0f) continue;
      q.Center = p.Position;
      q.AxisX = out.Camera.Right * (0.5f * p.Size);
      q.AxisY = out.Camera.Up * (0.5f * p.Size);
      q.Color = Multiply(p.Color, tint);
      out.AddBillboard(q);
    }
  }
  for (Engine::Trail* trail : registry.Trails()) {
    if (!trail || !trail->IsActiveAndEnabled() || trail->PointCount() == 0) continue;
    // One more than the stored points, for the head's current position, so the ribbon reaches the
    // moving object. As empty trails were skipped, n is at least 2.
    const size_t n = trail->PointCount() + 1;
    _ribbonPoints.resize(n);
    _ribbonWidths.resize(n);
    _ribbonColors.resize(n);
    const Engine::Material* material = trail->GetMaterial().get();
    const Rgba tint = material ? material->Color() : Rgba();
    for (size_t i = 0; i < n; ++i) {
      // Points run from oldest to newest with the head last. With three stored points n is 4 and t
      // takes the values 1, 2/3, 1/3 and 0, so width and colour go from their end values to their
      // start values.
      _ribbonPoints[i] = i + 1 < n ? trail->PointAt(i).Position : trail->HeadPosition();
      // 0 at the head, 1 at the oldest point.
      const float t = n > 1 ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
      _ribbonWidths[i] = trail->StartWidth() + (trail->EndWidth() - trail->StartWidth()) * t;
      _ribbonColors[i] = Multiply(trail->Gradient().Evaluate(t), tint);
    }
    out.AddRibbon(_ribbonPoints.data(), _ribbonWidths.data(), _ribbonColors.data(), n);
  }
}

void SceneCollector::CollectInterface(Engine::Scene& scene, DrawList& out) {
  Engine::UISystem* ui = scene.FindSystem<Engine::UISystem>();
  if (!ui) return;
  const FontAtlas& font = _renderer.Font();
  for (Engine::Canvas* canvas : ui->Canvases()) {
    if (!canvas || !canvas->IsActiveAndEnabled()) continue;
    const float canvasScale = canvas->ScaleFactor();
    canvas->CollectGraphics(_graphics);
    for (Engine::Graphic* g : _graphics) {
      if (!g || g->Color().A <= 0.0f) continue;
      // Sizes in interface units grow and shrink with the element (a panel popping in, a place
      // label growing), not only with the canvas: the element's world scale holds both.
      const float elementScale = std::abs(g->GetTransform().LossyScale().y);
      const float scale = std::isfinite(elementScale) ? elementScale : canvasScale;
      Vec3 corners[4];
      g->GetRectTransform().GetWorldCorners(corners);
      // The bounding box of the four corners serves upright images and text. An element with no
      // area, or with NaN corners, is skipped by the negated comparisons below.
      Vec2 lo(corners[0]), hi(corners[0]);
      for (const Vec3& c : corners) {
        lo = glm::min(lo, Vec2(c));
        hi = glm::max(hi, Vec2(c));
      }
      if (!(hi.x > lo.x) || !(hi.y > lo.y)) continue;
      if (const auto* image = dynamic_cast<const Engine::Image*>(g)) {
        UiQuad q;
        q.Min = lo;
        q.Max = hi;
        // Corners run lower-left, upper-left, upper-right, lower-right; a turned element (the
        // finish rays) keeps its own size and is drawn turned rather than as its bounding box.
        const Vec2 across = Vec2(corners[3]) - Vec2(corners[0]);
        const Vec2 upwards = Vec2(corners[1]) - Vec2(corners[0]);
        // The bottom edge counts as turned once it rises by more than a thousandth of its run,
        // about 0.06 degrees, so rounding noise does not turn upright elements.
        if (std::abs(across.y) > 1e-3f * std::abs(across.x)) {
          const Vec2 centre = 0.5f * (Vec2(corners[0]) + Vec2(corners[2]));
          const Vec2 half(0.5f * glm::length(across), 0.5f * glm::length(upwards));
          q.Min = centre - half;
          q.Max = centre + half;
          q.Angle = std::atan2(across.y, across.x);
          // The fill below measures from lo and hi, so they must hold the element's own box rather
          // than its bounding box.
          lo = q.Min;
          hi = q.Max;
        }
        q.Color = g->Color();
        q.CornerRadius = image->CornerRadius() * scale;
        // Filling starts at the left or the bottom and cuts the quad and its Uv by the same
        // fraction. From x = 100 to 300 with amount 0.25, Max.x becomes 150 and Uv.z 0.25. An
        // amount of 0 leaves no area, and the check below drops the quad.
        const float amount = image->FillAmount();
        if (image->Fill() == Engine::ImageFill::Horizontal) {
          q.Max.x = lo.x + (hi.x - lo.x) * amount;
          q.Uv.z = amount;
        } else if (image->Fill() == Engine::ImageFill::Vertical) {
          q.Max.y = lo.y + (hi.y - lo.y) * amount;
          q.Uv.w = amount;
        }
        if (!(q.Max.x > q.Min.x) || !(q.Max.y > q.Min.y)) continue;
        if (image->GetSprite().IsSet()) {
          q.Texture = _renderer.SpriteTexture(image->GetSprite().Name());
          // If the picture cannot be found the mode stays at its default, and the quad is still
          // added with its colour and corner radius.
          if (q.Texture != 0) q.Mode = UiMode::Image;
        }
        out.AddUi(q);
      } else if (const auto* text = dynamic_cast<const Engine::Text*>(g)) {
        if (text->GetText().empty()) continue;
        TextStyle style;
        style.Size = text->FontSize() * scale;
        style.Color = g->Color();
        style.Wrap = false;
        // The alignment packs a 3 by 3 grid into one number, with the column as remainder and the
        // row as quotient: 5 gives horizontal 2 and vertical 1. The order of both enums has to
        // match this.
        const int a = static_cast<int>(text->Alignment());
        style.Horizontal = static_cast<TextAlign>(a % 3);
        style.Vertical = static_cast<TextAlign>(a / 3);
        style.Outline = text->OutlineWidth() * scale;
        style.OutlineColor = text->OutlineColor();
        // The outline fades along with the text; otherwise it would remain visible while the
        // letters vanish.
        style.OutlineColor.A *= g->Color().A;
        TextLayout::Build(font, text->GetText(), lo, hi, style, out);
      }
    }
  }
}

}  // namespace Backend
