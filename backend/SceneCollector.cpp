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

Rgba Multiply(Rgba a, Rgba b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

Surface SceneCollector::SurfaceOf(const Engine::Look* look) {
  Surface surface;
  surface.facets = 1.0f;
  switch (look ? look->Finish() : Engine::SurfaceFinish::Matte) {
    case Engine::SurfaceFinish::CappedWall:
      surface.topEdge = 1.0f;
      break;
    case Engine::SurfaceFinish::Glossy:
      surface.gloss = 1.0f;
      break;
    case Engine::SurfaceFinish::Matte:
      break;
  }
  return surface;
}

Engine::FigureModel SceneCollector::FigureOf(const Engine::Look* look) {
  return look ? look->Figure() : Engine::FigureModel::Stickman;
}

FigurePose SceneCollector::PoseOf(const Engine::Look* look, const Engine::Animator* animator) {
  FigurePose pose;
  if (!look || !animator || !animator->Controller() || animator->LayerCount() <= 0) return pose;
  const Engine::AnimatorStateInfo base = animator->GetCurrentStateInfo(0);
  pose.motion = look->MotionFor(base.name);
  pose.time = base.normalizedTime;
  if (animator->LayerCount() > kAttackLayer) {
    const Engine::AnimatorStateInfo attack = animator->GetCurrentStateInfo(kAttackLayer);
    if (look->MotionFor(attack.name) == Engine::FigureMotion::Attack) {
      pose.attack = animator->GetLayerWeight(kAttackLayer);
      pose.attackTime = attack.normalizedTime;
    }
  }
  return pose;
}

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

const SceneCollector::MeshEntry* SceneCollector::Resolve(
    const std::shared_ptr<Engine::Mesh>& mesh) {
  if (!mesh) return nullptr;
  MeshEntry& entry = _meshes[mesh.get()];
  if (entry.source.lock() != mesh) {
    // A new mesh at the address of one that is gone.
    if (entry.dynamic) _freeDynamic.push_back(entry.gpu);
    entry = MeshEntry{};
    entry.source = mesh;
  }
  if (entry.version != mesh->Version()) Upload(entry, *mesh);
  return entry.empty ? nullptr : &entry;
}

void SceneCollector::Upload(MeshEntry& entry, const Engine::Mesh& mesh) {
  const bool firstUpload = entry.version == ~uint64_t{0};
  entry.version = mesh.Version();
  entry.empty = mesh.TriangleCount() == 0;
  if (!firstUpload && !entry.dynamic) {
    // Rewritten after it was first drawn (a view-field cone): it gets a buffer of its own that is
    // updated in place from now on.
    entry.dynamic = true;
    if (!_freeDynamic.empty()) {
      entry.gpu = _freeDynamic.back();
      _freeDynamic.pop_back();
    } else {
      entry.gpu = _renderer.CreateMesh(MeshData{});
    }
  }
  if (entry.dynamic) {
    entry.fromUnit = Mat4(1.0f);
    _renderer.Mesh(entry.gpu).Upload(mesh.Vertices(), mesh.Normals(), {}, mesh.Triangles());
    ++_uploads;
    return;
  }
  // Static meshes are stored scaled into the unit cube around the origin (the lit shader reads
  // the top edge at y = 0.5), so a box of any size is the same mesh.
  const Vec3 lo = mesh.BoundsMin();
  const Vec3 centre = 0.5f * (lo + mesh.BoundsMax());
  Vec3 size = mesh.BoundsMax() - lo;
  for (int i = 0; i < 3; ++i)
    if (!(size[i] > 1e-6f)) size[i] = 1.0f;
  entry.fromUnit = glm::translate(Mat4(1.0f), centre) * glm::scale(Mat4(1.0f), size);
  _unitPositions.resize(mesh.VertexCount());
  for (size_t i = 0; i < mesh.VertexCount(); ++i)
    _unitPositions[i] = (mesh.Vertices()[i] - centre) / size;
  if (const MeshId* shared = _shared.Find(_unitPositions, mesh.Normals(), mesh.Triangles())) {
    entry.gpu = *shared;
    return;
  }
  entry.gpu = _renderer.CreateMesh(MeshData{});
  _renderer.Mesh(entry.gpu).Upload(_unitPositions, mesh.Normals(), {}, mesh.Triangles());
  _shared.Add(_unitPositions, mesh.Normals(), mesh.Triangles(), entry.gpu);
  ++_uploads;
}

void SceneCollector::CollectOverlay(Engine::Scene& scene, Vec2 viewport, DrawList& out) {
  const auto now = std::chrono::steady_clock::now();
  Engine::DebugDraw* debug = scene.FindSystem<Engine::DebugDraw>();
  if (debug && _lastCollect != std::chrono::steady_clock::time_point{})
    debug->RecordFrame(std::chrono::duration<float, std::milli>(now - _lastCollect).count());
  _lastCollect = now;
  if (debug && debug->Enabled()) OverlayPainter::Paint(*debug, viewport, _renderer.Font(), out);
}

void SceneCollector::Collect(Engine::Scene& scene, int width, int height, DrawList& out) {
  out.Clear();
  ++_frame;
  width = std::max(width, 1);
  height = std::max(height, 1);
  const Vec2 viewport(static_cast<float>(width), static_cast<float>(height));

  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  Engine::RenderSettings& settings = scene.System<Engine::RenderSettings>();
  Lighting& light = out.lighting;
  light.direction = settings.LightDirection();
  const float intensity =
      std::isfinite(settings.LightIntensity()) ? settings.LightIntensity() : 1.0f;
  const Rgba lc = settings.LightColor();
  light.light = {lc.r * intensity, lc.g * intensity, lc.b * intensity, 1.0f};
  light.ambientSky = settings.AmbientColor();
  light.ambientGround = Rgba::Lerp(settings.AmbientColor(), settings.ShadowColor(), 0.6f);
  light.shadow = settings.ShadowColor();

  Engine::Camera* camera = registry.MainCamera();
  if (camera) {
    const Engine::Transform& t = camera->GetTransform();
    out.camera.view = camera->ViewMatrix();
    out.camera.projection = camera->ProjectionMatrix(viewport);
    out.camera.position = t.Position();
    out.camera.forward = t.Forward();
    out.camera.right = t.Right();
    out.camera.up = t.Up();
  } else {
    out.camera = CameraView::LookAt({0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, 60.0f,
                                    viewport.x / viewport.y);
  }
  const Engine::Material* sky = settings.SkyMaterial().get();
  if (sky && (!camera || camera->ClearMode() == Engine::CameraClear::Sky)) {
    light.skyTop = sky->SkyTop();
    light.skyHorizon = sky->SkyHorizon();
    light.skyBottom = sky->SkyBottom();
  } else {
    const Rgba c = camera ? camera->ClearColor() : Rgba(0.6f, 0.8f, 1.0f, 1.0f);
    light.skyTop = light.skyHorizon = light.skyBottom = c;
  }

  CollectRenderers(scene, out);
  CollectFigures(scene, out);
  CollectSprites(scene, out);
  CollectEffects(scene, out);
  CollectInterface(scene, out);
  CollectOverlay(scene, viewport, out);

  // Meshes that are gone give their buffers back now and then, not every frame.
  if (_frame % 600 == 0) {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
      if (it->second.source.expired()) {
        if (it->second.dynamic) _freeDynamic.push_back(it->second.gpu);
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
    if (kind == Engine::ShaderKind::Sky) continue;
    Rgba color = material ? material->Color() : Rgba();
    Surface surface = SurfaceOf(r->GetGameObject().GetComponent<Engine::Look>());
    if (material) {
      const Rgba e = material->Emission();
      if (e.r + e.g + e.b > 0.0f) {
        color = {std::min(color.r + e.r, 1.0f), std::min(color.g + e.g, 1.0f),
                 std::min(color.b + e.b, 1.0f), color.a};
        surface.emissive = std::clamp((e.r + e.g + e.b) / 3.0f, 0.0f, 1.0f);
      }
    }
    const Mat4 model = r->GetTransform().LocalToWorldMatrix() * entry->fromUnit;
    switch (kind) {
      case Engine::ShaderKind::Lit:
        out.AddMesh(entry->gpu, model, color.WithAlpha(1.0f), surface);
        break;
      case Engine::ShaderKind::Unlit:
        surface.emissive = 1.0f;
        out.AddMesh(entry->gpu, model, color.WithAlpha(1.0f), surface);
        break;
      default:
        if (color.a <= 0.0f) break;
        surface.emissive = 1.0f;
        out.AddTransparent(entry->gpu, model, color, surface);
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
    const float fade = std::clamp(1.0f - height / 12.0f, 0.2f, 1.0f);
    const float radius =
        (model == Engine::FigureModel::Monster ? 0.95f : 0.5f) * scale * (0.6f + 0.4f * fade);
    out.AddBlobShadow({p.x, std::min(p.y, 0.0f) + 0.01f, p.z}, radius, fade);
  }
}

void SceneCollector::CollectSprites(Engine::Scene& scene, DrawList& out) {
  Engine::RenderRegistry& registry = scene.System<Engine::RenderRegistry>();
  for (Engine::SpriteRenderer* s : registry.Sprites()) {
    if (!s || !s->IsVisible() || s->Color().a <= 0.0f) continue;
    const Mat4& m = s->GetTransform().LocalToWorldMatrix();
    const Vec2 half = 0.5f * s->Size();
    WorldQuad q;
    q.center = Vec3(m[3]);
    q.color = s->Color();
    q.texture = _renderer.SpriteTexture(s->SpriteName());
    q.shape = q.texture != 0 ? QuadShape::Texture
                             : ShapeOf(s->GetGameObject().GetComponent<Engine::Look>(), false);
    switch (s->Facing()) {
      case Engine::SpriteFacing::Floor:
        q.axisX = Vec3(m[0]) * half.x;
        q.axisY = Vec3(m[2]) * half.y;
        out.AddFloorQuad(q);
        break;
      case Engine::SpriteFacing::Upright:
        q.axisX = Vec3(m[0]) * half.x;
        q.axisY = Vec3(m[1]) * half.y;
        out.AddBillboard(q);
        break;
      case Engine::SpriteFacing::Billboard: {
        const Vec3 scale = s->GetTransform().LossyScale();
        q.axisX = out.camera.right * (half.x * std::abs(scale.x));
        q.axisY = out.camera.up * (half.y * std::abs(scale.y));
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
    WorldQuad q;
    q.additive = material && material->Shader() == Engine::ShaderKind::Additive;
    q.texture = material ? _renderer.SpriteTexture(material->Texture()) : 0;
    q.shape = q.texture != 0
                  ? QuadShape::Texture
                  : ShapeOf(ps->GetGameObject().GetComponent<Engine::Look>(), q.additive);
    const Rgba tint = material ? material->Color() : Rgba();
    for (size_t i = 0; i < ps->ParticleCount(); ++i) {
      const Engine::ParticleSystem::Particle& p = ps->ParticleAt(i);
      if (!(p.size > 0.0f) || p.color.a <= 0.0f) continue;
      q.center = p.position;
      q.axisX = out.camera.right * (0.5f * p.size);
      q.axisY = out.camera.up * (0.5f * p.size);
      q.color = Multiply(p.color, tint);
      out.AddBillboard(q);
    }
  }
  for (Engine::Trail* trail : registry.Trails()) {
    if (!trail || !trail->IsActiveAndEnabled() || trail->PointCount() == 0) continue;
    const size_t n = trail->PointCount() + 1;
    _ribbonPoints.resize(n);
    _ribbonWidths.resize(n);
    _ribbonColors.resize(n);
    const Engine::Material* material = trail->GetMaterial().get();
    const Rgba tint = material ? material->Color() : Rgba();
    for (size_t i = 0; i < n; ++i) {
      _ribbonPoints[i] = i + 1 < n ? trail->PointAt(i).position : trail->HeadPosition();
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
      if (!g || g->Color().a <= 0.0f) continue;
      // Sizes in interface units grow and shrink with the element (a panel popping in, a place
      // label growing), not only with the canvas: the element's world scale holds both.
      const float elementScale = std::abs(g->GetTransform().LossyScale().y);
      const float scale = std::isfinite(elementScale) ? elementScale : canvasScale;
      Vec3 corners[4];
      g->GetRectTransform().GetWorldCorners(corners);
      Vec2 lo(corners[0]), hi(corners[0]);
      for (const Vec3& c : corners) {
        lo = glm::min(lo, Vec2(c));
        hi = glm::max(hi, Vec2(c));
      }
      if (!(hi.x > lo.x) || !(hi.y > lo.y)) continue;
      if (const auto* image = dynamic_cast<const Engine::Image*>(g)) {
        UiQuad q;
        q.min = lo;
        q.max = hi;
        // Corners run lower-left, upper-left, upper-right, lower-right; a turned element (the
        // finish rays) keeps its own size and is drawn turned rather than as its bounding box.
        const Vec2 across = Vec2(corners[3]) - Vec2(corners[0]);
        const Vec2 upwards = Vec2(corners[1]) - Vec2(corners[0]);
        if (std::abs(across.y) > 1e-3f * std::abs(across.x)) {
          const Vec2 centre = 0.5f * (Vec2(corners[0]) + Vec2(corners[2]));
          const Vec2 half(0.5f * glm::length(across), 0.5f * glm::length(upwards));
          q.min = centre - half;
          q.max = centre + half;
          q.angle = std::atan2(across.y, across.x);
          lo = q.min;
          hi = q.max;
        }
        q.color = g->Color();
        q.cornerRadius = image->CornerRadius() * scale;
        const float amount = image->FillAmount();
        if (image->Fill() == Engine::ImageFill::Horizontal) {
          q.max.x = lo.x + (hi.x - lo.x) * amount;
          q.uv.z = amount;
        } else if (image->Fill() == Engine::ImageFill::Vertical) {
          q.max.y = lo.y + (hi.y - lo.y) * amount;
          q.uv.w = amount;
        }
        if (!(q.max.x > q.min.x) || !(q.max.y > q.min.y)) continue;
        if (image->GetSprite().IsSet()) {
          q.texture = _renderer.SpriteTexture(image->GetSprite().Name());
          if (q.texture != 0) q.mode = UiMode::Image;
        }
        out.AddUi(q);
      } else if (const auto* text = dynamic_cast<const Engine::Text*>(g)) {
        if (text->GetText().empty()) continue;
        TextStyle style;
        style.size = text->FontSize() * scale;
        style.color = g->Color();
        style.wrap = false;
        const int a = static_cast<int>(text->Alignment());
        style.horizontal = static_cast<TextAlign>(a % 3);
        style.vertical = static_cast<TextAlign>(a / 3);
        style.outline = text->OutlineWidth() * scale;
        style.outlineColor = text->OutlineColor();
        style.outlineColor.a *= g->Color().a;
        TextLayout::Build(font, text->GetText(), lo, hi, style, out);
      }
    }
  }
}

}  // namespace Backend
