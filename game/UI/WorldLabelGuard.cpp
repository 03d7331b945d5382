#include "game/UI/WorldLabelGuard.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Math/InsertionSort.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/Participants/Participant.h"

namespace UI {

namespace {
bool Finite(Engine::Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

void WorldLabelGuard::SetKeepClear(std::vector<Engine::RectTransform*> elements) {
  _keepClearElements = std::move(elements);
}

void WorldLabelGuard::Arrange(std::vector<Box>& boxes, const std::vector<Box>& keepClear,
                              Box screen, float gap) {
  std::vector<size_t> order;
  Arrange(boxes, keepClear, screen, gap, order);
}

void WorldLabelGuard::Arrange(std::vector<Box>& boxes, const std::vector<Box>& keepClear,
                              Box screen, float gap, std::vector<size_t>& order) {
  if (!(gap >= 0.0f)) gap = 0.0f;
  order.clear();
  for (size_t i = 0; i < boxes.size(); ++i) order.push_back(i);
  auto centre = [&boxes](size_t i) { return 0.5f * (boxes[i].Min.x + boxes[i].Max.x); };
  Engine::InsertionSort(order.begin(), order.end(),
                        [&](size_t a, size_t b) { return centre(a) < centre(b); });
  const float left = screen.Min.x + gap;
  const float right = screen.Max.x - gap;
  float ceiling = screen.Max.y - gap;
  size_t first = 0;
  while (first < order.size()) {
    // The row: as many boxes, in centre order, as fit across between the gaps.
    size_t end = first;
    float width = 0.0f;
    while (end < order.size()) {
      const Box& b = boxes[order[end]];
      const float w = b.Max.x - b.Min.x;
      const float needed = width + (end > first ? gap : 0.0f) + w;
      if (end > first && needed > right - left) break;
      width = needed;
      ++end;
    }
    // Left to right, each no further left than it asked and clear of the one before; then from
    // the right edge back, so the row ends inside the screen. A row that fits therefore also
    // starts inside it.
    float previousRight = -INFINITY;
    for (size_t k = first; k < end; ++k) {
      Box& b = boxes[order[k]];
      const float w = b.Max.x - b.Min.x;
      const float x = std::max({b.Min.x, previousRight + gap, left});
      b.Min.x = x;
      b.Max.x = x + w;
      previousRight = b.Max.x;
    }
    float nextLeft = INFINITY;
    for (size_t k = end; k-- > first;) {
      Box& b = boxes[order[k]];
      const float w = b.Max.x - b.Min.x;
      const float x = std::min({b.Max.x, nextLeft - gap, right}) - w;
      b.Min.x = std::max(x, k == first ? left : -INFINITY);
      b.Max.x = b.Min.x + w;
      nextLeft = b.Min.x;
    }
    // Down from the row's ceiling, then below any kept-clear element it still touches. Each push
    // only lowers the box, so as many passes as there are elements settle it.
    float rowBottom = ceiling;
    for (size_t k = first; k < end; ++k) {
      Box& b = boxes[order[k]];
      const float h = b.Max.y - b.Min.y;
      float top = std::min(b.Max.y, ceiling);
      for (size_t pass = 0; pass <= keepClear.size(); ++pass) {
        bool moved = false;
        for (const Box& keep : keepClear) {
          const Box probe{{b.Min.x - gap, top - h - gap}, {b.Max.x + gap, top + gap}};
          if (!probe.Overlaps(keep)) continue;
          top = keep.Min.y - gap;
          moved = true;
        }
        if (!moved) break;
      }
      top = std::max(top, screen.Min.y + gap + h);
      b.Max.y = top;
      b.Min.y = top - h;
      rowBottom = std::min(rowBottom, b.Min.y);
    }
    ceiling = rowBottom - gap;
    first = end;
  }
}

WorldLabelGuard::Box WorldLabelGuard::ScreenBox(const Engine::RectTransform& rect) {
  Engine::Vec3 corners[4];
  rect.GetWorldCorners(corners);
  Box box{Engine::Vec2(corners[0]), Engine::Vec2(corners[0])};
  for (const Engine::Vec3& c : corners) {
    box.Min = glm::min(box.Min, Engine::Vec2(c));
    box.Max = glm::max(box.Max, Engine::Vec2(c));
  }
  return box;
}

// Where the element would be at its own size: a hidden label is scaled to nothing, and must
// still be tested where it would show.
WorldLabelGuard::Box WorldLabelGuard::NaturalBox(const Engine::RectTransform& rect) {
  const Engine::Vec2 size = rect.SizeDelta() * UnitScale(rect);
  const Engine::Vec2 at(rect.GetTransform().Position());
  const Engine::Vec2 low = at - rect.Pivot() * size;
  return {low, low + size};
}

void WorldLabelGuard::FindLabels() {
  // What the guard did to each label so far must survive the search: a label it scaled to nothing
  // would otherwise count as shown and never be given its size back.
  _previousLabels.swap(_labels);
  _labels.clear();
  _banners.clear();
  _roots.clear();
  GetScene().GetRootObjects(_roots);
  _walk.clear();
  for (Engine::GameObject* root : _roots)
    if (root && !root->IsDestroyed()) _walk.push_back(&root->GetTransform());
  while (!_walk.empty()) {
    Engine::Transform* t = _walk.back();
    _walk.pop_back();
    Engine::GameObject& go = t->GetGameObject();
    if (auto* participant = go.GetComponent<Participants::Participant>())
      _banners.push_back({participant});
    if (auto* anchor = go.GetComponent<Engine::WorldAnchor>()) _labels.push_back({anchor, false});
    for (Engine::Transform* child : t->Children()) _walk.push_back(child);
  }
  // Room for every banner at once, made now rather than on the frames the banners first show.
  _boxes.reserve(_banners.size());
  _desired.reserve(_banners.size());
  _shownBanners.reserve(_banners.size());
  _order.reserve(_banners.size());
  // A banner's anchor is arranged, not hidden.
  std::erase_if(_labels, [this](const Label& label) {
    return std::any_of(_banners.begin(), _banners.end(), [&label](const Banner& banner) {
      const Participants::Participant* p = banner.Participant.Get();
      return p && p->GetFinishBanner().Anchor() == label.Anchor.Get();
    });
  });
  for (Label& label : _labels)
    for (const Label& before : _previousLabels)
      if (before.Anchor.Get() == label.Anchor.Get()) label.Hidden = before.Hidden;
  _previousLabels.clear();
}

void WorldLabelGuard::LateUpdate() {
  const size_t objects = GetScene().ObjectCount();
  if (objects != _seenObjectCount) {
    _seenObjectCount = objects;
    FindLabels();
  }
  _keepClear.clear();
  for (const Engine::RectTransform* rect : _keepClearElements) {
    if (!rect || !rect->GetGameObject().ActiveInHierarchy()) continue;
    const Box box = ScreenBox(*rect);
    if (box.Max.x > box.Min.x && box.Max.y > box.Min.y) _keepClear.push_back(box);
  }
  ArrangeBanners();
  GuardLabels();
}

// The banners' own canvases scale interface units to pixels.
float WorldLabelGuard::UnitScale(const Engine::RectTransform& label) {
  const Engine::Transform* parent = label.GetTransform().Parent();
  const float scale = parent ? std::abs(parent->LossyScale().x) : 1.0f;
  return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void WorldLabelGuard::ArrangeBanners() {
  _boxes.clear();
  _shownBanners.clear();
  float unitScale = 1.0f;
  for (const Banner& banner : _banners) {
    const Participants::Participant* participant = banner.Participant.Get();
    if (!participant) continue;
    const Participants::FinishBanner& b = participant->GetFinishBanner();
    Engine::Text* text = b.Text();
    if (!text) continue;
    if (Engine::WorldAnchor* anchor = b.Anchor(); anchor && anchor->IsActiveAndEnabled())
      anchor->Place();
    if (!b.IsShown()) continue;
    Engine::RectTransform& label = text->GetRectTransform();
    // Where the anchor alone puts it: the offset of the frame before is taken out.
    label.SetAnchoredPosition(Engine::Vec2{0.0f});
    const Box box = ScreenBox(label);
    if (!Finite(box.Min) || !Finite(box.Max) || !(box.Max.x > box.Min.x)) continue;
    _boxes.push_back(box);
    _shownBanners.push_back(&label);
    unitScale = UnitScale(label);
  }
  if (_boxes.empty()) return;
  const Engine::Vec2 screenSize = GetScene().System<Engine::Screen>().Size();
  _desired.assign(_boxes.begin(), _boxes.end());
  Arrange(_boxes, _keepClear, Box{Engine::Vec2{0.0f}, screenSize}, _gap * unitScale, _order);
  for (size_t i = 0; i < _boxes.size(); ++i)
    _shownBanners[i]->SetAnchoredPosition((_boxes[i].Min - _desired[i].Min) /
                                          UnitScale(*_shownBanners[i]));
}

void WorldLabelGuard::GuardLabels() {
  for (Label& label : _labels) {
    Engine::WorldAnchor* anchor = label.Anchor.Get();
    // A switched-off anchor keeps its label hidden; placing it would show it again.
    if (!anchor || !anchor->IsActiveAndEnabled()) continue;
    anchor->Place();
    Engine::RectTransform* element = anchor->Element();
    if (!element || element->GetGameObject().IsDestroyed()) continue;
    bool covered = false;
    if (anchor->IsShown()) {
      const Box box = NaturalBox(*element);
      for (const Box& keep : _keepClear) covered = covered || box.Overlaps(keep);
    }
    if (covered == label.Hidden) continue;
    label.Hidden = covered;
    element->GetTransform().SetLocalScale(Engine::Vec3{covered ? 0.0f : 1.0f});
  }
}

}  // namespace UI
