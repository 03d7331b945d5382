#include "engine/UI/UISystem.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Math/InsertionSort.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Graphic.h"
#include "engine/UI/IPointerClickHandler.h"
#include "engine/UI/IPointerDownHandler.h"
#include "engine/UI/IPointerUpHandler.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/RectTransformUtility.h"

namespace Engine {

namespace {
// Top-most first: children in reverse order before their parent, the reverse of draw order.
template <typename IsGraphic>
Graphic* HitIn(const Transform& t, Vec2 screen, IsGraphic& isGraphic) {
  const GameObject& go = t.GetGameObject();
  if (!go.ActiveInHierarchy()) return nullptr;
  const auto& children = t.Children();
  for (size_t i = children.size(); i-- > 0;)
    if (Graphic* hit = HitIn(*children[i], screen, isGraphic)) return hit;
  const auto& components = go.Components();
  for (size_t i = components.size(); i-- > 0;) {
    Graphic* g = isGraphic.Cast(components[i].get());
    if (!g || !g->Enabled() || !g->RaycastTarget()) continue;
    if (RectTransformUtility::RectangleContainsScreenPoint(g->GetRectTransform(), screen)) return g;
  }
  return nullptr;
}

bool HasHandler(const GameObject& go) {
  for (const auto& c : go.Components()) {
    Component* comp = c.get();
    if (dynamic_cast<IPointerDownHandler*>(comp) || dynamic_cast<IPointerUpHandler*>(comp) ||
        dynamic_cast<IPointerClickHandler*>(comp))
      return true;
  }
  return false;
}

GameObject* TargetOf(Graphic* hit) {
  if (!hit) return nullptr;
  for (Transform* t = &hit->GetTransform(); t; t = t->Parent())
    if (HasHandler(t->GetGameObject())) return &t->GetGameObject();
  return nullptr;
}

// Calls `call` on every active, enabled component of `go` that is a `Handler`. By index, as a
// handler may add components.
template <typename Handler, typename Call>
void Send(GameObject& go, Call call) {
  for (size_t i = 0; i < go.Components().size(); ++i) {
    Component* c = go.Components()[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<Handler*>(c)) call(*h);
  }
}
}  // namespace

template <typename T>
T* UISystem::TypeTest<T>::Cast(Component* c) {
  const std::type_info* type = &typeid(*c);
  for (const Entry& e : _seen)
    if (e.Type == type) return e.Is ? static_cast<T*>(c) : nullptr;
  T* t = dynamic_cast<T*>(c);
  _seen.push_back({type, t != nullptr});
  return t;
}

UISystem::UISystem(Scene& scene) : SceneSystem(scene) {
  _canvases.reserve(32);
  _graphics.reserve(1024);
}

void UISystem::AddGraphic(Graphic& graphic) {
  if (graphic._uiIndex != static_cast<size_t>(-1)) return;
  graphic._uiIndex = _graphics.size();
  _graphics.push_back(&graphic);
}

void UISystem::RemoveGraphic(Graphic& graphic) {
  const size_t index = graphic._uiIndex;
  if (index >= _graphics.size() || _graphics[index] != &graphic) return;
  Graphic* last = _graphics.back();
  _graphics[index] = last;
  last->_uiIndex = index;
  _graphics.pop_back();
  graphic._uiIndex = static_cast<size_t>(-1);
}

void UISystem::Add(Canvas& canvas) {
  if (std::find(_canvases.begin(), _canvases.end(), &canvas) != _canvases.end()) return;
  canvas._enableStamp = ++_enableCounter;
  _canvases.push_back(&canvas);
}

void UISystem::Remove(Canvas& canvas) {
  std::erase(_canvases, &canvas);
}

void UISystem::SortCanvases() const {
  // A handful of canvases, nearly always in order already.
  InsertionSort(_canvases.begin(), _canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->_sortOrder != b->_sortOrder ? a->_sortOrder < b->_sortOrder
                                          : a->_enableStamp < b->_enableStamp;
  });
}

const std::vector<Canvas*>& UISystem::Canvases() const {
  // Sort orders can change at any time; re-checking is cheap.
  SortCanvases();
  return _canvases;
}

bool UISystem::MayHit(Vec2 screen) const {
  // Objects being built have not woken yet, so their graphics are not listed.
  if (GetScene().UnderConstruction()) return true;
  for (const Graphic* g : _graphics) {
    if (!g->Enabled() || !g->RaycastTarget() || !g->GetGameObject().ActiveInHierarchy()) continue;
    if (RectTransformUtility::LaidOutRectangleContainsScreenPoint(g->GetRectTransform(), screen))
      return true;
  }
  return false;
}

// Parents before children, so an element's parent is already in line when it is synced, and its
// size is known. The root is the canvas, which Canvas::Refresh has just synced in full.
void UISystem::SyncTree(const Transform& t, const RectTransform* parent, Vec2 parentSize,
                        bool root) {
  const GameObject& go = t.GetGameObject();
  if (!go.ActiveInHierarchy()) return;
  const RectTransform* rect = nullptr;
  for (const auto& c : go.Components())
    if ((rect = _rectTest.Cast(c.get()))) break;
  Vec2 size{0.0f};
  if (rect) {
    if (root) {
      size = rect->Size();
    } else {
      size = rect->SyncUnder(parent, parentSize);
    }
  }
  for (const Transform* child : t.Children()) SyncTree(*child, rect, size, false);
}

Graphic* UISystem::Raycast(Vec2 screen) const {
  const auto& canvases = Canvases();
  for (size_t i = canvases.size(); i-- > 0;)
    if (Graphic* hit = HitIn(canvases[i]->GetTransform(), screen, _graphicTest)) return hit;
  return nullptr;
}

void UISystem::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::FrameBegin) return;
  // Layout first, so hit tests and anything reading positions this frame see the current screen.
  for (Canvas* canvas : _canvases) {
    canvas->Refresh();
    SyncTree(canvas->GetTransform(), nullptr, Vec2{0.0f}, true);
  }
  Dispatch();
}

void UISystem::Dispatch() {
  if (!_input) _input = &GetScene().System<Input>();
  const Input& input = *_input;
  const Vec2 position = input.PointerPosition();

  // Just after the layout pass, so the laid-out rectangles are the synced ones.
  SortCanvases();
  Graphic* hit = MayHit(position) ? Raycast(position) : nullptr;
  _hovered.Reset(hit);
  _overUI = hit != nullptr;

  _data.Position = position;
  _data.Hovered = hit ? &hit->GetGameObject() : nullptr;

  if (input.PointerDown()) {
    GameObject* target = TargetOf(hit);
    _pressed.Reset(target);
    _data.PressPosition = position;
    _data.Pressed = target;
    if (target)
      Send<IPointerDownHandler>(*target,
                                [this](IPointerDownHandler& h) { h.OnPointerDown(_data); });
  }

  if (input.PointerUp()) {
    GameObject* pressed = _pressed.Get();
    _pressed.Reset();
    if (pressed && pressed->ActiveInHierarchy()) {
      _data.Pressed = pressed;
      Send<IPointerUpHandler>(*pressed, [this](IPointerUpHandler& h) { h.OnPointerUp(_data); });
      // The up handlers may have moved things; look again at what is under the pointer.
      Graphic* nowHit = Raycast(position);
      if (pressed->ActiveInHierarchy() && TargetOf(nowHit) == pressed)
        Send<IPointerClickHandler>(*pressed,
                                   [this](IPointerClickHandler& h) { h.OnPointerClick(_data); });
    }
    _data.Pressed = nullptr;
  }
}

void UISystem::OnUnload() {
  _pressed.Reset();
  _hovered.Reset();
  _overUI = false;
}

}  // namespace Engine
