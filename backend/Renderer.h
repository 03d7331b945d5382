#pragma once
// Draws a DrawList with OpenGL 3.3 core or GLES 3.0. Lit meshes are instanced per mesh, floor
// quads, shadows and billboards per texture, ribbons and the interface in one stream each, so the
// draw count follows the number of distinct meshes and textures, not the number of objects.
//
// Needs a current GL context from Init() to destruction; single-threaded (the main thread).
// Per frame it allocates nothing once its staging arrays and GPU buffers have grown to the
// frame's size.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/DrawList.h"
#include "backend/FontAtlas.h"
#include "backend/GlApi.h"

namespace Backend {

class GpuMesh;
class ShaderProgram;
class Texture;
struct MeshData;

struct RenderStats {
  int DrawCalls = 0;
  int MeshInstances = 0;
  int Quads = 0;
  int UiQuads = 0;
  double CpuMilliseconds = 0.0;  // time spent in Render, CPU side (GL calls included)
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the programs, the built-in meshes, the white texture and the font atlas. False (with
  // `error`) when a program does not compile or no font can be loaded.
  bool Init(std::string& error, const std::string& fontPath = {});

  // A mesh of the renderer's own. Its id stays valid for the renderer's life.
  MeshId CreateMesh(const MeshData& mesh);
  GpuMesh& Mesh(MeshId id);
  size_t MeshCount() const { return _meshes.size(); }

  // Pictures by path, loaded once; 0 (white) when the file cannot be read (reported once).
  TextureId LoadTexture(const std::string& path);
  // A picture the content ships, by name: the first of <folder>/<name>.png over the folders
  // added, or 0.
  TextureId SpriteTexture(const std::string& name);
  void AddSpriteFolder(std::string folder);

  const FontAtlas& Font() const { return _font; }

  // Draws into `framebuffer` (0 is the window) of `width` x `height` pixels; a zero or negative
  // size draws nothing. Sorts the list's translucent meshes.
  void Render(DrawList& list, int width, int height, GLuint framebuffer = 0);
  const RenderStats& Stats() const { return _stats; }

 private:
  struct QuadRun {
    size_t First;
    size_t Count;
    TextureId Texture;
    bool Additive;
  };

  void DrawSky(const DrawList& list);
  void DrawOpaque(const DrawList& list);
  void DrawOutlines(const DrawList& list);
  void PushInstance(const Engine::Mat4& model, Engine::Rgba color, const Surface& surface);
  void DrawTransparent(const DrawList& list);
  void DrawQuads(const std::vector<WorldQuad>& quads, const DrawList& list);
  void DrawRibbons(const DrawList& list);
  void DrawUi(const DrawList& list, int width, int height);
  void BindInstanceAttributes(size_t firstInstance);
  void SetLitUniforms(const DrawList& list);
  void Upload(GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes);
  GLuint TextureHandle(TextureId id) const;

  std::unique_ptr<ShaderProgram> _lit;
  std::unique_ptr<ShaderProgram> _quad;
  std::unique_ptr<ShaderProgram> _ribbon;
  std::unique_ptr<ShaderProgram> _sky;
  std::unique_ptr<ShaderProgram> _ui;
  std::vector<std::unique_ptr<GpuMesh>> _meshes;
  std::vector<std::unique_ptr<Texture>> _textures;
  std::unordered_map<std::string, TextureId> _texturesByPath;
  std::unordered_map<std::string, TextureId> _texturesBySprite;
  std::vector<std::string> _spriteFolders;
  std::unique_ptr<Texture> _atlas;
  FontAtlas _font;

  GLuint _emptyVao = 0;
  GLuint _instanceBuffer = 0;
  GLsizeiptr _instanceCapacity = 0;
  GLuint _quadVao = 0;
  GLuint _quadCorners = 0;
  GLuint _quadInstances = 0;
  GLsizeiptr _quadCapacity = 0;
  GLuint _ribbonVao = 0;
  GLuint _ribbonBuffer = 0;
  GLsizeiptr _ribbonCapacity = 0;
  GLuint _uiVao = 0;
  GLuint _uiBuffer = 0;
  GLuint _uiIndices = 0;
  GLsizeiptr _uiCapacity = 0;
  size_t _uiIndexQuads = 0;

  std::vector<uint32_t> _order;
  // Runs of _order (first, count) whose mesh has at least one outlined instance.
  std::vector<std::pair<size_t, size_t>> _outlineRuns;
  std::vector<float> _staging;
  std::vector<QuadRun> _runs;
  std::vector<uint32_t> _uiIndexStaging;
  RenderStats _stats;
};

}  // namespace Backend
