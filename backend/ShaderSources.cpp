/*
 * Holds the GLSL bodies for five programs: lit meshes, quads with a picture or a computed shape,
 * coloured ribbons, the sky gradient and the interface. The accessors hand them out as vertex and
 * fragment pairs without a version line, so a body has to pass through WithHeader before it is
 * compiled. Within a pair, the vertex outputs must match the fragment inputs in name and type, and
 * the layout locations must agree with the vertex attributes set up for drawing.
 */
#include "backend/ShaderSources.h"

namespace Backend {

namespace {

// The model matrix arrives per instance as four columns. In the outline pass the vertex moves
// i_outline.x world units along its normal; the dot test keeps a zero normal from being normalised
// into NaN. v_fromTop assumes a unit mesh whose top is at y = 0.5, and scales by the length of the
// model's y column: at y = 0.3 in a mesh 2 units high it is 0.2 * 2 = 0.4.
constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_surface;
layout(location = 9) in vec4 i_outline;
uniform mat4 u_viewProjection;
uniform float u_outlinePass;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_surface;
out float v_fromTop;
out float v_outline;
void main() {
  v_outline = u_outlinePass;
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_normal = mat3(model) * a_normal;
  if (u_outlinePass > 0.5) {
    vec3 n = v_normal;
    world.xyz += (dot(n, n) > 1e-12 ? normalize(n) : vec3(0.0)) * i_outline.x;
  }
  v_world = world.xyz;
  v_color = i_color;
  v_surface = i_surface;
  // Metres below the mesh's top, for the darker rim that makes walls read from above.
  v_fromTop = (0.5 - a_position.y) * length(i_model1.xyz);
  gl_Position = u_viewProjection * world;
}
)";

// v_surface steers the look: x is the strength of the dark band, y blends from lit to the plain
// colour, z above 0.5 takes one normal per triangle from screen derivatives and also weakens the
// rim, w scales the highlight. The band is full down to 0.08 below the top, gone at 0.16, and
// skipped where n.y reaches 0.7. Outline fragments return before any lighting, so none of this
// touches them.
constexpr std::string_view kLitFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_surface;
in float v_fromTop;
in float v_outline;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_shadowColor;
uniform vec3 u_cameraPosition;
out vec4 o_color;
void main() {
  if (v_outline > 0.5) {
    // A deep shade of the shape's own colour reads softer than black.
    o_color = vec4(v_color.rgb * 0.32 + vec3(0.02, 0.02, 0.05), 1.0);
    return;
  }
  vec3 n;
  if (v_surface.z > 0.5) {
    n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    // The view matrix mirrors x, which flips the derivatives' handedness.
    if (dot(n, u_cameraPosition - v_world) < 0.0) n = -n;
  } else {
    n = normalize(v_normal);
  }
  vec3 toLight = -normalize(u_lightDirection);
  float diffuse = clamp(dot(n, toLight), 0.0, 1.0);
  // Flat casual shading: faces towards the sun show their authored colour, faces turned away
  // drift towards the environment's shadow colour instead of black, which keeps the contrast
  // soft and the palette of the level. The floor, seen from the high camera, reads as authored.
  vec3 tint = mix(u_shadowColor, vec3(1.0), 0.5);
  vec3 shade = mix(tint * 0.78, u_lightColor * 1.06, smoothstep(0.0, 0.95, diffuse));
  vec3 sky = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
  vec3 base = v_color.rgb;
  vec3 lit = base * (shade * 0.9 + sky * 0.14);
  vec3 toEye = normalize(u_cameraPosition - v_world);
  // A soft rim towards the camera's edge of a round shape lifts figures off the floor.
  float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * (1.0 - v_surface.z);
  lit += vec3(0.16) * rim;
  float highlight = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 24.0);
  lit += u_lightColor * highlight * v_surface.w * 0.55;
  if (v_surface.x > 0.0) {
    float top = step(0.7, n.y);
    // A darker band just under the top edge outlines the maze from above.
    float band = (1.0 - top) * (1.0 - smoothstep(0.08, 0.16, v_fromTop));
    lit = mix(lit, lit * vec3(0.66, 0.7, 0.82), v_surface.x * band);
  }
  lit = min(lit, vec3(1.0));
  o_color = vec4(mix(lit, base, v_surface.y), v_color.a);
}
)";

// Corners are expected to run from -1 to 1, which makes i_axisX and i_axisY half extents and v_uv
// run from 0 to 1. The shape number travels as a float, so 0.5 is added before truncation to make
// 1.9999 come out as 2; it is flat because integers cannot be interpolated.
constexpr std::string_view kQuadVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec3 i_center;
layout(location = 2) in vec3 i_axisX;
layout(location = 3) in vec3 i_axisY;
layout(location = 4) in vec4 i_color;
layout(location = 5) in float i_shape;
uniform mat4 u_viewProjection;
out vec2 v_uv;
out vec4 v_color;
flat out int v_shape;
void main() {
  vec3 world = i_center + a_corner.x * i_axisX + a_corner.y * i_axisY;
  v_uv = a_corner * 0.5 + 0.5;
  v_color = i_color;
  v_shape = int(i_shape + 0.5);
  gl_Position = u_viewProjection * vec4(world, 1.0);
}
)";

// Shapes 1, 2 and 3 are computed from the position p in -1..1 and take just their colour from
// v_color; any other number samples u_texture, with v flipped. Shape 1 is a soft disc: at r =
// 0.625, halfway between 0.25 and 1, alpha is 0.5. The 0.004 cut lies just above one 8-bit step
// (1/255, about 0.0039), so fragments that would hardly show are dropped.
constexpr std::string_view kQuadFragment = R"(
in vec2 v_uv;
in vec4 v_color;
flat in int v_shape;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec2 p = v_uv * 2.0 - 1.0;
  float alpha;
  if (v_shape == 1) {
    float r = length(p);
    alpha = 1.0 - smoothstep(0.25, 1.0, r);
  } else if (v_shape == 2) {
    // A sole: a long oval with a narrower waist and a separate heel.
    vec2 q = vec2(p.x * 2.2, p.y);
    float sole = length(vec2(q.x * (1.0 + 0.35 * smoothstep(-0.2, 0.3, -p.y)), (q.y - 0.25) * 1.4));
    float heel = length(vec2(q.x * 1.2, (q.y + 0.62) * 2.6));
    alpha = max(1.0 - smoothstep(0.75, 0.85, sole), 1.0 - smoothstep(0.8, 0.9, heel));
  } else if (v_shape == 3) {
    vec2 a = abs(p);
    float star = min(a.x * 6.0 + a.y, a.y * 6.0 + a.x);
    alpha = (1.0 - smoothstep(0.6, 1.0, star)) + (1.0 - smoothstep(0.0, 0.35, length(p))) * 0.8;
    alpha = clamp(alpha, 0.0, 1.0);
  } else {
    vec4 t = texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
    o_color = t * v_color;
    if (o_color.a < 0.004) discard;
    return;
  }
  if (alpha * v_color.a < 0.004) discard;
  o_color = vec4(v_color.rgb, v_color.a * alpha);
}
)";

// Positions must already be in world space, as no model matrix is applied.
constexpr std::string_view kRibbonVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

constexpr std::string_view kRibbonFragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle whose visible part is the
// whole screen, so the draw call must use three vertices. v_height is 0 at the bottom edge and 1
// at the top. With z equal to w the sky lies on the far plane.
constexpr std::string_view kSkyVertex = R"(
out float v_height;
void main() {
  // One triangle that covers the screen, no buffers needed.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_height = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Both halves reach u_horizon at 0.5, so no seam shows there; at height 0.25 the colour is an even
// mix of u_bottom and u_horizon.
constexpr std::string_view kSkyFragment = R"(
in float v_height;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
out vec4 o_color;
void main() {
  vec3 c = v_height < 0.5 ? mix(u_bottom, u_horizon, smoothstep(0.0, 0.5, v_height))
                          : mix(u_horizon, u_top, smoothstep(0.5, 1.0, v_height));
  o_color = vec4(c, 1.0);
}
)";

// Pixel positions count from the bottom left: on a screen 800 wide, x = 400 lands at 0 in clip
// space, and y is not flipped.
constexpr std::string_view kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_rect;
layout(location = 4) in vec2 a_style;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_rect;
out vec2 v_style;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_rect = a_rect;
  v_style = a_style;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 1 uses the atlas's red channel as coverage and ignores the rectangle; mode 2 multiplies the
// image into the rounded box that other modes fill with plain colour. v_rect holds the offset from
// the centre, then the half size. With half size 50 x 20 and radius 8, the point (50, 0) gives q =
// (8, -12) and d = 0, so an edge pixel is half covered.
constexpr std::string_view kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_rect;
in vec2 v_style;
uniform sampler2D u_atlas;
uniform sampler2D u_image;
out vec4 o_color;
void main() {
  int mode = int(v_style.y + 0.5);
  if (mode == 1) {
    float coverage = texture(u_atlas, v_uv).r;
    o_color = vec4(v_color.rgb, v_color.a * coverage);
    if (o_color.a < 0.004) discard;
    return;
  }
  // Rounded rectangle as a signed distance, one pixel of antialiasing.
  vec2 halfSize = v_rect.zw;
  float radius = min(v_style.x, min(halfSize.x, halfSize.y));
  vec2 q = abs(v_rect.xy) - halfSize + radius;
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 c = v_color;
  if (mode == 2) c *= texture(u_image, v_uv);
  o_color = vec4(c.rgb, c.a * cover);
  if (o_color.a < 0.004) discard;
}
)";

}  // namespace

// Built on the first call and kept until exit, like the pairs below, so callers may hold the
// reference; the views point at string literals.
const ShaderSource& ShaderSources::Lit() {
  static const ShaderSource s{kLitVertex, kLitFragment};
  return s;
}
const ShaderSource& ShaderSources::Quad() {
  static const ShaderSource s{kQuadVertex, kQuadFragment};
  return s;
}
const ShaderSource& ShaderSources::Ribbon() {
  static const ShaderSource s{kRibbonVertex, kRibbonFragment};
  return s;
}
const ShaderSource& ShaderSources::Sky() {
  static const ShaderSource s{kSkyVertex, kSkyFragment};
  return s;
}
const ShaderSource& ShaderSources::Ui() {
  static const ShaderSource s{kUiVertex, kUiFragment};
  return s;
}

// The version line has to come before any other GLSL. GLSL ES fragment shaders have no default
// float precision, so that branch must also declare one.
std::string ShaderSources::WithHeader(std::string_view body) {
#if defined(SHARD_GLES)
  std::string out = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
  std::string out = "#version 330 core\n";
#endif
  out.append(body);
  return out;
}

}  // namespace Backend
