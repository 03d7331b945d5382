#pragma once
// Pointer dispatch of the interface, once per frame in FrameBegin (after the frame's input is set
// and before any Update). One per scene; canvases register with it when enabled.
//
// Each frame it lays out every canvas, then finds the element under the pointer: the top-most
// active, enabled Graphic with RaycastTarget whose rectangle contains the pointer, in draw order
// (see Canvas). The element's target is the nearest object, from the element up through its
// parents, that has a component implementing IPointerDownHandler, IPointerUpHandler or
// IPointerClickHandler; an element with no such target still takes the pointer.
//
//  - Press: OnPointerDown on the target's down handlers; the target becomes the pressed object.
//  - Release: OnPointerUp on the pressed object's up handlers, wherever the pointer is; then
//    OnPointerClick on its click handlers if the target under the pointer is the pressed object.
//  Only active, enabled components receive calls. Handlers may change the world freely (hide the
//  element, pause the game); a pressed object that is destroyed or deactivated gets no up or click.
//  A press and release in the same frame send down, up and click in that order.
//
// IsPointerOverUI() tells whether the pointer is over any element that takes the pointer this
// frame; the game's touch input asks it, nothing is blocked automatically.
//
// Cost: the screens of a level hold many elements of which few take the pointer, and the pointer
// is mostly over none of them. So the hit test first asks every listed graphic (see Graphic)
// that could take the pointer whether its laid-out rectangle holds the point, and walks the trees
// in draw order only when one does.
#include <cstddef>
#include <typeinfo>
#include <vector>

#include "engine/Core/GameObject.h"
#include "engine/Core/SceneSystem.h"
#include "engine/Math/Vec.h"
#include "engine/UI/PointerEventData.h"

namespace Engine {

class Canvas;
class Component;
class Graphic;
class Input;
class RectTransform;
class Transform;

class UISystem : public SceneSystem {
 public:
  explicit UISystem(Scene& scene);

  bool IsPointerOverUI() const { return _overUI; }
  // The element under the pointer this frame that takes the pointer, or null.
  Graphic* HoveredGraphic() const { return _hovered.Get(); }
  // The object holding the current press, or null.
  GameObject* PressedObject() const { return _pressed.Get(); }

  // The top-most element at a screen point, as the dispatch finds it.
  Graphic* Raycast(Vec2 screen) const;

  // Enabled canvases, lowest SortOrder first (the draw order).
  const std::vector<Canvas*>& Canvases() const;

  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  // Graphics from Awake to OnDestroy (Graphic does it).
  void AddGraphic(Graphic& graphic);
  void RemoveGraphic(Graphic& graphic);

  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;

 private:
  void Dispatch();
  void SortCanvases() const;
  // False when no graphic that could take the pointer holds `screen` (then Raycast finds none).
  bool MayHit(Vec2 screen) const;
  void SyncTree(const Transform& t, const RectTransform* parent, Vec2 parentSize, bool root);

  // Whether components are of a type deriving from T, remembered by dynamic type: the layout pass
  // looks at every component of every element each frame, and a failing dynamic_cast walks the
  // class hierarchy every time.
  template <typename T>
  class TypeTest {
   public:
    TypeTest() { _seen.reserve(32); }
    T* Cast(Component* c);

   private:
    struct Entry {
      const std::type_info* Type;
      bool Is;
    };
    std::vector<Entry> _seen;
  };

  mutable std::vector<Canvas*> _canvases;
  std::vector<Graphic*> _graphics;
  TypeTest<RectTransform> _rectTest;
  mutable TypeTest<Graphic> _graphicTest;
  unsigned _enableCounter = 0;
  Input* _input = nullptr;
  WeakRef<Graphic> _hovered;
  bool _overUI = false;
  WeakRef<GameObject> _pressed;
  PointerEventData _data;
};

}  // namespace Engine
