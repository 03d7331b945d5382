/*
 * Tracks an object's own active flag next to its effective one, which also needs an active parent.
 * SetActive and a change of parent both feed RefreshActiveInHierarchy, which wakes or quiets the
 * components when the effective flag flips, then recurses into the children. The scene does the
 * registering, waking and routine stopping.
 */
#include "engine/Core/GameObject.h"

#include <algorithm>

#include "engine/Core/Component.h"
#include "engine/Core/Scene.h"

namespace Engine {

GameObject::GameObject(Scene& scene, std::string name)
    : _scene(scene),
      _name(std::move(name)),
      _transform(*this),
      _life(std::make_shared<ObjectLife>()) {}

GameObject::~GameObject() {
  // A WeakRef shares this flag and may outlive the object, so it can read false here without
  // touching freed memory.
  _life->Alive = false;
}

void GameObject::NoteWatchedPoseChange() {
  ++_scene._watchedPoseChanges;
}

void GameObject::SetLayer(int layer) {
  const int clamped = std::clamp(layer, 0, 31);
  if (clamped == _layer) return;
  _layer = clamped;
  ++_scene._layerChanges;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c._gameObject = this;
  _components.push_back(std::move(component));
  _scene.Register(c);
  if (!_underConstruction && _activeInHierarchy && !_destroyPending) _scene.Awaken(c);
}

void GameObject::SetActive(bool active) {
  if (active == _activeSelf) return;
  _activeSelf = active;
  const Transform* parent = _transform.Parent();
  RefreshActiveInHierarchy(parent ? parent->GetGameObject()._activeInHierarchy : true);
}

void GameObject::OnParentChanged() {
  const Transform* parent = _transform.Parent();
  RefreshActiveInHierarchy(parent ? parent->GetGameObject()._activeInHierarchy : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && _activeSelf;
  // SetActive(true) under an inactive parent gives false && true = false: no change, so the
  // subtree is left alone.
  if (now == _activeInHierarchy) return;
  _activeInHierarchy = now;
  if (!_underConstruction && !_destroyPending) {
    // Index loops: callbacks may add components or re-parent children.
    for (size_t i = 0; i < _components.size(); ++i) {
      Component& c = *_components[i];
      if (now) {
        // A callback in Awaken may have deactivated this object again; the remaining components
        // must then stay asleep.
        if (!_activeInHierarchy) break;
        _scene.Awaken(c);
      } else {
        c.SyncLiveState();
        _scene._routines.StopAllOwnedBy(&c);
      }
    }
  }
  // Passes the field, not `now`, which a callback above may have made stale.
  for (size_t i = 0; i < _transform.Children().size(); ++i)
    _transform.Children()[i]->GetGameObject().RefreshActiveInHierarchy(_activeInHierarchy);
}

void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (Transform* child : _transform.Children()) child->GetGameObject().CollectSubtree(out);
}

bool GameObject::SendMessage(std::string_view name) {
  bool handled = false;
  // The size is reread each pass, so a component added by a handler gets the message too.
  for (size_t i = 0; i < _components.size(); ++i) handled |= _components[i]->HandleMessage(name);
  return handled;
}

}  // namespace Engine
