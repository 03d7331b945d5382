/*
 * Builds small physics worlds for tests and records trigger notices as text. A PhysicsScene owns
 * the scene, takes the world from it by reference and keeps the Log that its recorders share. The
 * shape helpers go through Object, so position and layer are in place before the collider is
 * attached; dimensions follow. Step then advances the scene, recorders append to Log as notices
 * arrive, and TakeLog hands the lines over.
 */
#pragma once
// A scene with a physics world and helpers that place colliders in one line each.
#include <functional>
#include <string>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"

namespace PhysicsTest {

using Engine::Vec3;

// Takes degrees, while angleAxis wants radians. A positive turn about up carries +x towards -z.
inline Engine::Quat Yaw(float degrees) {
  return glm::angleAxis(glm::radians(degrees), Engine::kVec3Up);
}

// Appends rather than `"literal" + std::string`, which trips a false -Wrestrict in GCC 12 at -O3.
inline std::string Name(const char* prefix, int index) {
  std::string name(prefix);
  name += std::to_string(index);
  return name;
}

// Writes "<object> enter <other>" / "<object> exit <other>" lines, and runs an optional hook.
class TriggerRecorder : public Engine::Component {
 public:
  // Borrowed, not owned. Null turns logging off but leaves Hook running.
  std::vector<std::string>* Log = nullptr;
  // The flag is true for enter and false for exit. It runs after the line is logged, so a hook
  // that reads the log finds its own notice there.
  std::function<void(Engine::Collider&, bool)> Hook;
  void OnTriggerEnter(Engine::Collider& other) override { Note(other, true); }
  void OnTriggerExit(Engine::Collider& other) override { Note(other, false); }

 private:
  void Note(Engine::Collider& other, bool enter) {
    if (Log)
      Log->push_back(GetGameObject().Name() + (enter ? " enter " : " exit ") +
                     other.GetGameObject().Name());
    if (Hook) Hook(other, enter);
  }
};

struct PhysicsScene {
  Engine::Scene Scene;
  // Must stay below Scene: members are initialised in declaration order and this one calls into
  // it.
  Engine::PhysicsWorld& World = Scene.System<Engine::PhysicsWorld>();
  std::vector<std::string> Log;

  Engine::GameObject& Object(const std::string& name, Vec3 position, int layer = 0) {
    Engine::GameObject& go = Scene.CreateObject(name);
    go.GetTransform().SetPosition(position);
    go.SetLayer(layer);
    return go;
  }
  Engine::BoxCollider& Box(const std::string& name, Vec3 position, Vec3 size, float yaw = 0.0f,
                           int layer = 0) {
    Engine::GameObject& go = Object(name, position, layer);
    // Turned before the collider is added, so the box can be queried without a sync in between.
    go.GetTransform().SetRotation(Yaw(yaw));
    auto& box = go.AddComponent<Engine::BoxCollider>();
    box.SetSize(size);
    return box;
  }
  Engine::SphereCollider& Sphere(const std::string& name, Vec3 position, float radius,
                                 bool trigger = false, int layer = 0) {
    auto& s = Object(name, position, layer).AddComponent<Engine::SphereCollider>();
    s.SetRadius(radius);
    s.SetTrigger(trigger);
    return s;
  }
  Engine::CapsuleCollider& Capsule(const std::string& name, Vec3 position, float radius,
                                   float height, bool trigger = false, int layer = 0) {
    auto& c = Object(name, position, layer).AddComponent<Engine::CapsuleCollider>();
    c.SetRadius(radius);
    c.SetHeight(height);
    c.SetTrigger(trigger);
    return c;
  }
  // A moving trigger sphere that records what it meets.
  Engine::SphereCollider& Mover(const std::string& name, Vec3 position, float radius,
                                bool trigger = true, int layer = 0) {
    Engine::GameObject& go = Object(name, position, layer);
    // The body is what makes this collider count as a moving one; the other shape helpers add
    // none.
    auto& body = go.AddComponent<Engine::Rigidbody>();
    body.SetKinematic(true);
    auto& s = go.AddComponent<Engine::SphereCollider>();
    s.SetRadius(radius);
    s.SetTrigger(trigger);
    Record(go);
    return s;
  }
  // Mover has already done this for its object; call it for other colliders. The returned recorder
  // lets a test set Hook.
  TriggerRecorder& Record(Engine::GameObject& go) {
    auto& r = go.AddComponent<TriggerRecorder>();
    r.Log = &Log;
    return r;
  }
  // One physics step per call.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) Scene.Frame(double(Scene.GetTime().FixedDeltaTime()));
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // The swap empties Log but leaves it at the same address, so the recorders' pointers stay
    // good.
    out.swap(Log);
    return out;
  }
};

}  // namespace PhysicsTest
