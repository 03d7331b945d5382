/*
 * Draws one DrawList through OpenGL: sky, opaque meshes with their outlines, floor decals,
 * transparent meshes, ribbons, billboards and interface quads, in that order. Init must succeed
 * first, since it builds the programs, built-in meshes, font atlas and vertex layouts. The passes
 * after the sky pack their items into the shared _staging vector, upload them and draw, merging
 * items that share a mesh or texture where the order allows. Meshes and textures are addressed by
 * their index in a vector, and texture 0 is a white pixel that stands in for missing pictures.
 */
#include "backend/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "backend/GpuMesh.h"
#include "backend/MeshData.h"
#include "backend/ShaderProgram.h"
#include "backend/Texture.h"

namespace Backend {

namespace {

constexpr size_t kInstanceFloats = 28;  // model (16), colour (4), surface (4), outline (4)
constexpr GLuint kInstanceVectors = 7;
constexpr size_t kQuadFloats = 14;   // centre, axis x, axis y (9), colour (4), shape (1)
constexpr size_t kRibbonFloats = 7;  // position (3), colour (4)
constexpr size_t kUiFloats = 14;  // position, uv, colour, rect (centre-relative, half size), style

const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

void PushColor(std::vector<float>& out, Engine::Rgba c) {
  out.insert(out.end(), {c.R, c.G, c.B, c.A});
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  GLuint vaos[] = {_emptyVao, _quadVao, _ribbonVao, _uiVao};
  for (GLuint v : vaos)
    if (v) glDeleteVertexArrays(1, &v);
  GLuint buffers[] = {_instanceBuffer, _quadCorners, _quadInstances,
                      _ribbonBuffer,   _uiBuffer,    _uiIndices};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
}

bool Renderer::Init(std::string& error, const std::string& fontPath) {
  _lit = std::make_unique<ShaderProgram>();
  _quad = std::make_unique<ShaderProgram>();
  _ribbon = std::make_unique<ShaderProgram>();
  _sky = std::make_unique<ShaderProgram>();
  _ui = std::make_unique<ShaderProgram>();
  struct Build {
    ShaderProgram* Program;
    const ShaderSource& Source;
    const char* Name;
  };
  const Build builds[] = {{_lit.get(), ShaderSources::Lit(), "lit"},
                          {_quad.get(), ShaderSources::Quad(), "quad"},
                          {_ribbon.get(), ShaderSources::Ribbon(), "ribbon"},
                          {_sky.get(), ShaderSources::Sky(), "sky"},
                          {_ui.get(), ShaderSources::Ui(), "ui"}};
  for (const Build& b : builds) {
    std::string log;
    if (!b.Program->Build(b.Source, log)) {
      error = std::string(b.Name) + " program: " + log;
      return false;
    }
  }

  // Order matches BuiltinMesh.
  const MeshData builtins[] = {MeshData::Box(),       MeshData::Sphere(14, 10),
                               MeshData::Capsule(12), MeshData::Cylinder(14),
                               MeshData::Crystal(6),  MeshData::FloorQuad()};
  _meshes.clear();
  for (const MeshData& m : builtins) CreateMesh(m);

  // Texture 0, one opaque white pixel. Pictures that fail to load get id 0 and land here, and
  // untextured quads bind it too, so the texture unit always has something valid to read.
  const uint8_t white[4] = {255, 255, 255, 255};
  _textures.clear();
  _textures.push_back(std::make_unique<Texture>());
  _textures.back()->Create(1, 1, Texture::Format::Rgba8, white);

  const std::string font = fontPath.empty() ? FontAtlas::FindDefaultFont(true) : fontPath;
  std::string fontError;
  if (font.empty() || !_font.Load(font, 64.0f, 1024, fontError)) {
    error = font.empty() ? "no font found (install fonts-dejavu-core)" : fontError;
    return false;
  }
  _atlas = std::make_unique<Texture>();
  _atlas->Create(_font.AtlasSize(), _font.AtlasSize(), Texture::Format::R8, _font.Pixels().data());

  glGenVertexArrays(1, &_emptyVao);
  glGenBuffers(1, &_instanceBuffer);

  const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f,  1.0f,
                           -1.0f, -1.0f, 1.0f, 1.0f,  -1.0f, 1.0f};
  glGenVertexArrays(1, &_quadVao);
  glGenBuffers(1, &_quadCorners);
  glGenBuffers(1, &_quadInstances);
  glBindVertexArray(_quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, _quadCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  // Divisor 1 advances these attributes once per quad rather than once per corner. Their pointers
  // are left to DrawQuads, which sets them anew for each run.
  for (GLuint loc = 1; loc <= 5; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }

  glGenVertexArrays(1, &_ribbonVao);
  glGenBuffers(1, &_ribbonBuffer);
  glBindVertexArray(_ribbonVao);
  glBindBuffer(GL_ARRAY_BUFFER, _ribbonBuffer);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kRibbonFloats * sizeof(float), nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kRibbonFloats * sizeof(float),
                        Offset(3 * sizeof(float)));

  glGenVertexArrays(1, &_uiVao);
  glGenBuffers(1, &_uiBuffer);
  glGenBuffers(1, &_uiIndices);
  glBindVertexArray(_uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, _uiBuffer);
  // The element buffer binding is stored in the bound vertex array, so this must follow
  // glBindVertexArray. DrawUi then gets the indices just by binding _uiVao.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _uiIndices);
  const GLsizei uiStride = kUiFloats * sizeof(float);
  const GLint uiSizes[] = {2, 2, 4, 4, 2};
  // Counted in floats: the five attributes start at 0, 2, 4, 8 and 12, and their sizes must add up
  // to kUiFloats.
  size_t uiOffset = 0;
  for (GLuint loc = 0; loc < 5; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, uiSizes[loc], GL_FLOAT, GL_FALSE, uiStride,
                          Offset(uiOffset * sizeof(float)));
    uiOffset += static_cast<size_t>(uiSizes[loc]);
  }
  glBindVertexArray(0);

  // A sampler uniform holds a texture unit number and the program keeps it, so setting it once is
  // enough. DrawUi must bind the atlas to unit 0 and pictures to unit 1 to match.
  _ui->Use();
  ShaderProgram::Set(_ui->Uniform("u_atlas"), 0);
  ShaderProgram::Set(_ui->Uniform("u_image"), 1);
  _quad->Use();
  ShaderProgram::Set(_quad->Uniform("u_texture"), 0);
  glUseProgram(0);
  return true;
}

MeshId Renderer::CreateMesh(const MeshData& mesh) {
  _meshes.push_back(std::make_unique<GpuMesh>());
  _meshes.back()->Upload(mesh);
  return static_cast<MeshId>(_meshes.size() - 1);
}

// Throws std::out_of_range on an unknown id, whereas the draw passes skip such ids. The reference
// survives later CreateMesh calls, because the vector holds pointers.
GpuMesh& Renderer::Mesh(MeshId id) {
  return *_meshes.at(id);
}

// Loads each path once. A failure is remembered as id 0 as well, so a bad file is reported a
// single time and not read again.
TextureId Renderer::LoadTexture(const std::string& path) {
  auto found = _texturesByPath.find(path);
  if (found != _texturesByPath.end()) return found->second;
  auto texture = std::make_unique<Texture>();
  std::string error;
  TextureId id = 0;
  if (texture->LoadFile(path, error)) {
    _textures.push_back(std::move(texture));
    id = static_cast<TextureId>(_textures.size() - 1);
  } else {
    std::fprintf(stderr, "renderer: %s\n", error.c_str());
  }
  _texturesByPath.emplace(path, id);
  return id;
}

void Renderer::AddSpriteFolder(std::string folder) {
  _spriteFolders.push_back(std::move(folder));
  // A name remembered as 0 may exist in the new folder, so names are looked up afresh. The cache
  // by path stays, so pictures already loaded keep their ids.
  _texturesBySprite.clear();
}

// Folders are tried in the order they were added and the first file that opens wins. If that file
// then fails to load, the result is 0 and later folders are not tried. Misses are cached too,
// which spares the file checks next time.
TextureId Renderer::SpriteTexture(const std::string& name) {
  if (name.empty()) return 0;
  auto found = _texturesBySprite.find(name);
  if (found != _texturesBySprite.end()) return found->second;
  TextureId id = 0;
  for (const std::string& folder : _spriteFolders) {
    const std::string path = folder + "/" + name + ".png";
    if (std::ifstream(path).good()) {
      id = LoadTexture(path);
      break;
    }
  }
  _texturesBySprite.emplace(name, id);
  return id;
}

// An id past the end falls back to the white pixel. Entry 0 has to exist, so this needs Init.
GLuint Renderer::TextureHandle(TextureId id) const {
  return id < _textures.size() ? _textures[id]->Id() : _textures[0]->Id();
}

void Renderer::Upload(GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Needing 1000 bytes allocates 4096, and needing 10000 allocates 15000. Reallocating loses the
  // old contents, which does not matter because each upload rewrites from the start.
  if (bytes > capacity) {
    // Grow with headroom so a slowly growing scene does not reallocate every frame.
    capacity = std::max<GLsizeiptr>(bytes + bytes / 2, 4096);
    glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

void Renderer::Render(DrawList& list, int width, int height, GLuint framebuffer) {
  const auto started = std::chrono::steady_clock::now();
  _stats = {};
  if (width <= 0 || height <= 0 || !_lit) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor test and the depth mask, so both are reset first. With the mask off,
  // the last frame's depth would survive the clear.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(list.lighting.SkyBottom.R, list.lighting.SkyBottom.G, list.lighting.SkyBottom.B,
               1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  DrawSky(list);
  DrawOpaque(list);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, but alpha itself uses GL_ONE so that an opaque target stays
  // opaque: 0.5 drawn over 1 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // From here on items are tested against the opaque depth but write none of their own, so one
  // see-through item cannot hide another.
  glDepthMask(GL_FALSE);
  // Decals sit on the floor; a depth offset keeps them from fighting with it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  DrawQuads(list.Shadows(), list);
  DrawQuads(list.FloorQuads(), list);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Must come before DrawTransparent, which draws the list in the order it finds it.
  list.SortTransparent();
  DrawTransparent(list);
  DrawRibbons(list);
  DrawQuads(list.Billboards(), list);
  DrawUi(list, width, height);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  _stats.CpuMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void Renderer::DrawSky(const DrawList& list) {
  // With the depth test off GL writes no depth either, so whatever is drawn later covers the sky.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  _sky->Use();
  ShaderProgram::Set(_sky->Uniform("u_top"), list.lighting.SkyTop);
  ShaderProgram::Set(_sky->Uniform("u_horizon"), list.lighting.SkyHorizon);
  ShaderProgram::Set(_sky->Uniform("u_bottom"), list.lighting.SkyBottom);
  glBindVertexArray(_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_stats.DrawCalls;
}

void Renderer::SetLitUniforms(const DrawList& list) {
  _lit->Use();
  const Engine::Mat4 vp = list.Camera.Projection * list.Camera.View;
  ShaderProgram::Set(_lit->Uniform("u_viewProjection"), vp);
  Engine::Vec3 dir = list.lighting.Direction;
  // Normalising a zero vector would give NaN, so a missing direction becomes straight down. The
  // negated test also catches NaN, for which every such comparison is false.
  if (!(glm::length(dir) > 1e-6f)) dir = {0.0f, -1.0f, 0.0f};
  ShaderProgram::Set(_lit->Uniform("u_lightDirection"), glm::normalize(dir));
  ShaderProgram::Set(_lit->Uniform("u_lightColor"), list.lighting.Light);
  ShaderProgram::Set(_lit->Uniform("u_ambientSky"), list.lighting.AmbientSky);
  ShaderProgram::Set(_lit->Uniform("u_ambientGround"), list.lighting.AmbientGround);
  ShaderProgram::Set(_lit->Uniform("u_shadowColor"), list.lighting.Shadow);
  ShaderProgram::Set(_lit->Uniform("u_cameraPosition"), list.Camera.Position);
}

// The order of the values must match BindInstanceAttributes, and their number kInstanceFloats. glm
// stores a matrix by columns without gaps, so the 16 floats go out as four column vectors.
void Renderer::PushInstance(const Engine::Mat4& model, Engine::Rgba color, const Surface& surface) {
  const float* f = &model[0][0];
  _staging.insert(_staging.end(), f, f + 16);
  PushColor(_staging, color);
  // Keeps the width in 0..0.2, so 0.5 becomes 0.2, and turns NaN or infinity into no outline. The
  // zeros after it fill up the last vec4.
  const float outline =
      std::isfinite(surface.Outline) ? std::clamp(surface.Outline, 0.0f, 0.2f) : 0.0f;
  _staging.insert(_staging.end(), {surface.TopEdge, surface.Emissive, surface.Facets, surface.Gloss,
                                   outline, 0.0f, 0.0f, 0.0f});
}

// Call with the mesh's vertex array bound, as the pointers are stored there.
// glDrawElementsInstanced starts at instance 0, so a run is chosen by moving the pointers:
// firstInstance 2 gives a base of 2 * 28 * 4 = 224 bytes, and the colour, vector 4, starts at 224
// + 64 = 288.
void Renderer::BindInstanceAttributes(size_t firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  const size_t base = firstInstance * kInstanceFloats * sizeof(float);
  for (GLuint i = 0; i < kInstanceVectors; ++i) {
    const GLuint loc = 3 + i;
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + i * 4 * sizeof(float)));
    glVertexAttribDivisor(loc, 1);
  }
}

// Sorts a list of indices by mesh, so equal meshes form one run and take one instanced draw.
// Instances with mesh ids 0, 1, 0 get the order 0, 2, 1, which gives a run of two and a run of
// one.
void Renderer::DrawOpaque(const DrawList& list) {
  const auto& meshes = list.Meshes();
  _stats.MeshInstances = static_cast<int>(meshes.size());
  if (meshes.empty()) return;
  _order.resize(meshes.size());
  for (size_t i = 0; i < meshes.size(); ++i) _order[i] = static_cast<uint32_t>(i);
  // Ties fall back to the index, because std::sort alone does not keep the list order of equal
  // items.
  std::sort(_order.begin(), _order.end(), [&](uint32_t a, uint32_t b) {
    return meshes[a].Mesh != meshes[b].Mesh ? meshes[a].Mesh < meshes[b].Mesh : a < b;
  });
  _staging.clear();
  for (uint32_t i : _order) {
    const MeshInstance& m = meshes[i];
    PushInstance(m.Model, m.Color, m.surface);
  }
  Upload(_instanceBuffer, _instanceCapacity, _staging.data(),
         static_cast<GLsizeiptr>(_staging.size() * sizeof(float)));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view mirrors x (see CameraView), so front faces come out clockwise on screen.
  glFrontFace(GL_CW);
  SetLitUniforms(list);
  ShaderProgram::Set(_lit->Uniform("u_outlinePass"), 0.0f);
  _outlineRuns.clear();
  size_t start = 0;
  while (start < _order.size()) {
    const MeshId id = meshes[_order[start]].Mesh;
    size_t end = start + 1;
    // One outlined instance marks the whole run, because DrawOutlines draws the run again as a
    // unit.
    bool outlined = meshes[_order[start]].surface.Outline > 0.0f;
    while (end < _order.size() && meshes[_order[end]].Mesh == id) {
      outlined = outlined || meshes[_order[end]].surface.Outline > 0.0f;
      ++end;
    }
    if (id < _meshes.size() && !_meshes[id]->Empty()) {
      glBindVertexArray(_meshes[id]->Vao());
      BindInstanceAttributes(start);
      glDrawElementsInstanced(GL_TRIANGLES, _meshes[id]->IndexCount(), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(end - start));
      ++_stats.DrawCalls;
      if (outlined) _outlineRuns.emplace_back(start, end - start);
    }
    start = end;
  }
  DrawOutlines(list);
}

// The inverted hull: the back faces of each outlined shape, pushed out along their normals and
// drawn dark, show only as a rim round the shape. Instances of the same mesh without an outline
// are pushed out by nothing, so their back faces stay hidden behind their own front faces.
void Renderer::DrawOutlines(const DrawList& list) {
  // Reuses _order, the instance buffer and the lit uniforms left by DrawOpaque, so it has to run
  // before DrawTransparent overwrites them. The ids were checked when the runs were recorded.
  if (_outlineRuns.empty()) return;
  const auto& meshes = list.Meshes();
  glCullFace(GL_FRONT);
  ShaderProgram::Set(_lit->Uniform("u_outlinePass"), 1.0f);
  for (const auto& [first, count] : _outlineRuns) {
    const MeshId id = meshes[_order[first]].Mesh;
    glBindVertexArray(_meshes[id]->Vao());
    BindInstanceAttributes(first);
    glDrawElementsInstanced(GL_TRIANGLES, _meshes[id]->IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++_stats.DrawCalls;
  }
  ShaderProgram::Set(_lit->Uniform("u_outlinePass"), 0.0f);
  glCullFace(GL_BACK);
}

void Renderer::DrawTransparent(const DrawList& list) {
  const auto& items = list.Transparent();
  if (items.empty()) return;
  _staging.clear();
  for (const TransparentMesh& t : items) {
    Surface flat = t.surface;
    flat.Outline = 0.0f;
    PushInstance(t.Model, t.Color, flat);
  }
  Upload(_instanceBuffer, _instanceCapacity, _staging.data(),
         static_cast<GLsizeiptr>(_staging.size() * sizeof(float)));
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  SetLitUniforms(list);
  ShaderProgram::Set(_lit->Uniform("u_outlinePass"), 0.0f);
  // Neighbours of the same mesh still go in one call; they are already in back-to-front order.
  size_t start = 0;
  // Meshes A, A, B, A take three draws: joining the last A to the first two would break the depth
  // order.
  while (start < items.size()) {
    const MeshId id = items[start].Mesh;
    size_t end = start + 1;
    while (end < items.size() && items[end].Mesh == id) ++end;
    if (id < _meshes.size() && !_meshes[id]->Empty()) {
      glBindVertexArray(_meshes[id]->Vao());
      BindInstanceAttributes(start);
      glDrawElementsInstanced(GL_TRIANGLES, _meshes[id]->IndexCount(), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(end - start));
      ++_stats.DrawCalls;
    }
    start = end;
  }
}

// Render calls this for shadows, floor quads and billboards, so Quads is added to rather than set.
// The calls share one buffer; GL carries out commands in order, so a new upload does not disturb
// earlier draws.
void Renderer::DrawQuads(const std::vector<WorldQuad>& quads, const DrawList& list) {
  if (quads.empty()) return;
  _stats.Quads += static_cast<int>(quads.size());
  _staging.clear();
  _runs.clear();
  for (size_t i = 0; i < quads.size(); ++i) {
    const WorldQuad& q = quads[i];
    const TextureId tex = q.Shape == QuadShape::Texture ? q.Texture : 0;
    // A run ends where the texture or blend mode changes. Only neighbours are joined, which keeps
    // the list order that blending depends on.
    if (_runs.empty() || _runs.back().Texture != tex || _runs.back().Additive != q.Additive)
      _runs.push_back({i, 0, tex, q.Additive});
    ++_runs.back().Count;
    _staging.insert(_staging.end(), {q.Center.x, q.Center.y, q.Center.z, q.AxisX.x, q.AxisX.y,
                                     q.AxisX.z, q.AxisY.x, q.AxisY.y, q.AxisY.z});
    PushColor(_staging, q.Color);
    _staging.push_back(static_cast<float>(q.Shape));
  }
  Upload(_quadInstances, _quadCapacity, _staging.data(),
         static_cast<GLsizeiptr>(_staging.size() * sizeof(float)));
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  _quad->Use();
  ShaderProgram::Set(_quad->Uniform("u_viewProjection"), list.Camera.Projection * list.Camera.View);
  glBindVertexArray(_quadVao);
  glActiveTexture(GL_TEXTURE0);
  const GLsizei stride = kQuadFloats * sizeof(float);
  for (const QuadRun& run : _runs) {
    glBindBuffer(GL_ARRAY_BUFFER, _quadInstances);
    // Moves the pointers to the run's first quad, as there is no first-instance argument:
    // run.First 3 gives 3 * 14 * 4 = 168 bytes.
    const size_t base = run.First * kQuadFloats * sizeof(float);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(base));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, Offset(base + 3 * sizeof(float)));
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, Offset(base + 6 * sizeof(float)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 9 * sizeof(float)));
    glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, Offset(base + 13 * sizeof(float)));
    glBindTexture(GL_TEXTURE_2D, TextureHandle(run.Texture));
    if (run.Additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(run.Count));
    ++_stats.DrawCalls;
  }
  // DrawTransparent and DrawRibbons choose no blend function of their own, so an additive last run
  // must not leak into them.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::DrawRibbons(const DrawList& list) {
  const auto& verts = list.Ribbons();
  if (verts.empty()) return;
  _staging.clear();
  for (const RibbonVertex& v : verts) {
    _staging.insert(_staging.end(), {v.Position.x, v.Position.y, v.Position.z});
    PushColor(_staging, v.Color);
  }
  glBindVertexArray(_ribbonVao);
  Upload(_ribbonBuffer, _ribbonCapacity, _staging.data(),
         static_cast<GLsizeiptr>(_staging.size() * sizeof(float)));
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  _ribbon->Use();
  ShaderProgram::Set(_ribbon->Uniform("u_viewProjection"),
                     list.Camera.Projection * list.Camera.View);
  // Vertices are taken in threes, so the list has to hold whole triangles; GL ignores one or two
  // left over.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  ++_stats.DrawCalls;
}

void Renderer::DrawUi(const DrawList& list, int width, int height) {
  const auto& quads = list.Ui();
  _stats.UiQuads = static_cast<int>(quads.size());
  if (quads.empty()) return;
  _staging.clear();
  _runs.clear();
  // Solid, picture 5, glyph, picture 5, picture 7 gives two runs. The first starts without a
  // picture, takes on 5 and counts four quads; picture 7 then opens a run with First 4 and Count
  // 1. Drawing order is unchanged.
  for (size_t i = 0; i < quads.size(); ++i) {
    const UiQuad& q = quads[i];
    // Solid quads and glyphs ignore the picture unit, so they join any run; a picture starts a
    // new run only when the run already holds a different one.
    if (_runs.empty()) _runs.push_back({i, 0, 0, false});
    if (q.Mode == UiMode::Image && q.Texture != 0) {
      if (_runs.back().Texture == 0)
        _runs.back().Texture = q.Texture;
      else if (_runs.back().Texture != q.Texture)
        _runs.push_back({i, 0, q.Texture, false});
    }
    ++_runs.back().Count;
    const Engine::Vec2 half = 0.5f * (q.Max - q.Min);
    float xs[4] = {q.Min.x, q.Max.x, q.Max.x, q.Min.x};
    float ys[4] = {q.Min.y, q.Min.y, q.Max.y, q.Max.y};
    // Turns the corners counter-clockwise about the centre, with y up. For a quad from (0, 0) to
    // (4, 2) and a quarter turn, corner (4, 0) is (2, -1) from the centre (2, 1) and lands on (3,
    // 3).
    if (q.Angle != 0.0f && std::isfinite(q.Angle)) {
      const Engine::Vec2 centre = 0.5f * (q.Min + q.Max);
      const float c = std::cos(q.Angle);
      const float s = std::sin(q.Angle);
      for (int k = 0; k < 4; ++k) {
        const float dx = xs[k] - centre.x;
        const float dy = ys[k] - centre.y;
        xs[k] = centre.x + c * dx - s * dy;
        ys[k] = centre.y + s * dx + c * dy;
      }
    }
    const float us[4] = {q.Uv.x, q.Uv.z, q.Uv.z, q.Uv.x};
    const float vs[4] = {q.Uv.y, q.Uv.y, q.Uv.w, q.Uv.w};
    // Offsets from the centre before rotation, so they stay in the quad's own axes at any angle.
    // The half sizes sent with them are made positive in case Min and Max are swapped.
    const float lx[4] = {-half.x, half.x, half.x, -half.x};
    const float ly[4] = {-half.y, -half.y, half.y, half.y};
    for (int c = 0; c < 4; ++c) {
      _staging.insert(_staging.end(), {xs[c], ys[c], us[c], vs[c]});
      PushColor(_staging, q.Color);
      _staging.insert(_staging.end(), {lx[c], ly[c], std::abs(half.x), std::abs(half.y),
                                       q.CornerRadius, static_cast<float>(q.Mode)});
    }
  }
  // The index pattern is the same for every quad, so the buffer is rebuilt only when a frame has
  // more quads than it covers. 100 quads build indices for 256, and 300 for 450; the second quad
  // gets 4, 5, 6, 4, 6, 7.
  if (_uiIndexQuads < quads.size()) {
    _uiIndexQuads = std::max(quads.size() + quads.size() / 2, size_t{256});
    _uiIndexStaging.clear();
    for (size_t i = 0; i < _uiIndexQuads; ++i) {
      const auto b = static_cast<uint32_t>(i * 4);
      _uiIndexStaging.insert(_uiIndexStaging.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBindVertexArray(_uiVao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(_uiIndexStaging.size() * sizeof(uint32_t)),
                 _uiIndexStaging.data(), GL_STATIC_DRAW);
  }
  glBindVertexArray(_uiVao);
  Upload(_uiBuffer, _uiCapacity, _staging.data(),
         static_cast<GLsizeiptr>(_staging.size() * sizeof(float)));
  // Without a depth test, later quads cover earlier ones and the interface covers the scene.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  _ui->Use();
  ShaderProgram::Set(_ui->Uniform("u_screen"),
                     Engine::Vec2(static_cast<float>(width), static_cast<float>(height)));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _atlas->Id());
  for (const QuadRun& run : _runs) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, TextureHandle(run.Texture));
    // Six indices belong to each quad, so a run with First 4 begins at byte 4 * 6 * 4 = 96.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.Count * 6), GL_UNSIGNED_INT,
                   Offset(run.First * 6 * sizeof(uint32_t)));
    ++_stats.DrawCalls;
  }
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace Backend
