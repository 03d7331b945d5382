#pragma once
// Whether a monster's drawn cone can show in the picture. A cone's mesh is only ever seen, never
// read by the game (a monster's senses cast their own rays), so a cone wholly outside the main
// camera's view is left as it was and drawn again, from its pose then, on the first frame it may
// show. Headless runs keep a camera and a screen of the default size, so they skip what a window
// of that size would skip.
#include "engine/Math/Vec.h"

namespace Engine {
class Scene;
}

namespace ViewFields {

// True unless a sphere of `radius` metres around `centre` lies wholly outside the clip volume
// `viewProjection` maps to (GL clip space, depth -1..1). A matrix that is not finite gives true:
// when in doubt, draw. [radius: >= 0 metres]
bool SphereMayBeSeen(const Engine::Mat4& viewProjection, Engine::Vec3 centre, float radius);

// The scene's main camera and screen size, asked for once per frame. With no camera (tests,
// benchmarks of the pipeline alone) every cone may be seen.
bool ConeMayBeSeen(Engine::Scene& scene, Engine::Vec3 origin, float reach);

}  // namespace ViewFields
