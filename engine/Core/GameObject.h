#pragma once
// A scene object: a name, a layer, an active flag, a Transform and its components. Objects are
// created and destroyed through their Scene, never with new/delete.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Core/Transform.h"

namespace Engine {

class Component;
class Scene;

// Shared liveness flag, so WeakRef can tell whether an object is gone.
struct ObjectLife {
  bool Alive = true;
};

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // Physics layer. [Limits: 0..31; other values are clamped]
  int Layer() const { return _layer; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Deactivating runs OnDisable of the enabled components of this object and its active
  // descendants (pre-order) and ends every routine they own. Activating runs Awake on first
  // activation and OnEnable of enabled components.
  void SetActive(bool active);

  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }
  Scene& GetScene() const { return _scene; }
  bool IsDestroyed() const { return !_life->Alive || _destroyPending; }
  const std::shared_ptr<ObjectLife>& Life() const { return _life; }

  // Adds a component. Outside template construction, Awake and OnEnable run before this returns
  // when the object is active in the hierarchy.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }

  template <typename T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // Depth-first, this object first. Inactive objects are included only when asked.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : _transform.Children())
      if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return;
    GetComponents(out);
    for (Transform* child : _transform.Children())
      child->GetGameObject().GetComponentsInChildren(out, includeInactive);
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->Parent())
      if (T* c = t->GetGameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  // Calls HandleMessage(name) on every component of this object in order; true if any took it.
  bool SendMessage(std::string_view name);

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  void Attach(std::unique_ptr<Component> component);
  void OnParentChanged();
  void NoteWatchedPoseChange();
  void RefreshActiveInHierarchy(bool parentActive);
  void CollectSubtree(std::vector<GameObject*>& out);

  Scene& _scene;
  std::string _name;
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _awoken = false;
  bool _destroyPending = false;
  bool _underConstruction = false;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
  std::shared_ptr<ObjectLife> _life;
};

// A non-owning reference that knows when its object has been destroyed.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* target) { Reset(target); }  // NOLINT(google-explicit-constructor)
  void Reset(T* target = nullptr) {
    _target = target;
    if constexpr (std::is_base_of_v<GameObject, T>) {
      _life = target ? target->Life() : nullptr;
    } else {
      _life = target ? target->GetGameObject().Life() : nullptr;
    }
  }
  T* Get() const { return (_target && _life && _life->Alive) ? _target : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  T* _target = nullptr;
  std::shared_ptr<ObjectLife> _life;
};

}  // namespace Engine
