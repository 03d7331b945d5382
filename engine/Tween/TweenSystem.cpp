#include "engine/Tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/Core/GameObject.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Tween/Tween.h"

namespace Engine {

namespace {

constexpr uint32_t kNoOwner = UINT32_MAX;

enum class SlotState : uint8_t { Free, Active, Ended };

float SanitizeSeconds(float seconds) {
  return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// Durations may be infinite (a tween that only ends when killed); NaN and negatives may not.
float SanitizeDuration(float seconds) {
  return seconds > 0.0f ? seconds : 0.0f;
}

Vec3 Mix(Vec3 from, Vec3 to, float e, bool atEnd) {
  return atEnd ? to : from + (to - from) * e;
}

// Uniform Catmull-Rom through every point, with mirrored phantom points at both ends so the
// curve starts and ends on the first and last point.
Vec3 CatmullRom(const std::vector<Vec3>& p, float u01) {
  const size_t n = p.size();
  if (n == 1) return p[0];
  const float u = std::clamp(u01, 0.0f, 1.0f) * static_cast<float>(n - 1);
  size_t seg = static_cast<size_t>(u);  // u is finite and within [0, n - 1]
  if (seg > n - 2) seg = n - 2;
  const float t = u - static_cast<float>(seg);
  const Vec3 p1 = p[seg];
  const Vec3 p2 = p[seg + 1];
  const Vec3 p0 = seg > 0 ? p[seg - 1] : p1 * 2.0f - p2;
  const Vec3 p3 = seg + 2 < n ? p[seg + 2] : p2 * 2.0f - p1;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

}  // namespace

struct TweenSystem::Impl {
  struct TweenSlot {
    uint32_t generation = 1;
    SlotState state = SlotState::Free;
    Kind kind = Kind::Float;
    Ease ease = Ease::OutQuad;
    PathSpace space = PathSpace::World;
    bool unscaled = false;
    bool paused = false;
    bool started = false;
    bool hasGetter = false;
    int loops = 1;
    int completedLoops = 0;
    float duration = 0.0f;
    double elapsed = 0.0;  // within the current lap
    uint32_t owner = kNoOwner;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    Transform* transform = nullptr;
    std::shared_ptr<ObjectLife> life;  // the target's object
    std::shared_ptr<ObjectLife> link;  // SetLink
    std::vector<Vec3> points;
    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
  };

  struct Item {
    uint32_t tween = kNoOwner;  // kNoOwner: an interval
    uint32_t generation = 0;
    double seconds = 0.0;  // interval length; for tweens filled in at layout
    double start = 0.0;
    bool completed = false;
  };

  struct SequenceSlot {
    uint32_t generation = 1;
    SlotState state = SlotState::Free;
    bool unscaled = false;
    bool paused = false;
    bool begun = false;
    bool linked = false;
    int loops = 1;
    int completedLoops = 0;
    double duration = 0.0;
    double elapsed = 0.0;
    std::shared_ptr<ObjectLife> life;
    std::vector<Item> items;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
  };

  struct Entry {
    bool sequence;
    uint32_t index;
    uint32_t generation;
  };

  struct Release {
    bool sequence;
    uint32_t index;
  };

  explicit Impl(TweenSystem& owner) : self(owner) {}

  TweenSystem& self;
  // Deques: growing never moves a slot, so a callback running from a slot may create tweens.
  std::deque<TweenSlot> tweens;
  std::deque<SequenceSlot> sequences;
  std::vector<uint32_t> freeTweens;
  std::vector<uint32_t> freeSequences;
  std::vector<Entry> active;
  std::vector<Release> deferred;
  int tweenCapacity = 0;
  int sequenceCapacity = 0;
  // What SetCapacity asked for and what this load's objects reserved; each capacity is the sum.
  int baseTweens = 0;
  int baseSequences = 0;
  int reservedTweens = 0;
  int reservedSequences = 0;
  int activeTweens = 0;
  int activeSequences = 0;
  // Above 0 while an update pass or a Kill(true) runs callbacks: released slots wait until it is
  // back at 0, so no slot whose callback is on the stack is ever reused.
  int depth = 0;

  // ---- slots ---------------------------------------------------------------------------------

  // Capacities from the base and the reservations. A bound keeps a run-away count from
  // overflowing; the pool would not fit in memory long before.
  void ApplyCapacity() {
    constexpr int64_t kMaxCapacity = int64_t(1) << 24;
    tweenCapacity = int(std::min<int64_t>(int64_t(baseTweens) + reservedTweens, kMaxCapacity));
    sequenceCapacity =
        int(std::min<int64_t>(int64_t(baseSequences) + reservedSequences, kMaxCapacity));
    // Slots grow at least by half, so that objects reserving one by one at load cost no more
    // than one growth each on average; more slots than the capacity do no harm.
    auto grown = [](int wanted, size_t have) {
      if (wanted <= static_cast<int>(have)) return wanted;
      return int(std::max<int64_t>(wanted, int64_t(have) + int64_t(have) / 2));
    };
    Reserve(grown(tweenCapacity, tweens.size()), grown(sequenceCapacity, sequences.size()));
  }

  static constexpr size_t kItemsPerSequenceAtLoad = 4;

  void Reserve(int tweenCount, int sequenceCount) {
    const size_t oldTweens = tweens.size();
    const size_t oldSequences = sequences.size();
    if (tweenCount <= static_cast<int>(oldTweens) &&
        sequenceCount <= static_cast<int>(oldSequences))
      return;
    if (tweenCount > static_cast<int>(oldTweens)) {
      tweens.resize(static_cast<size_t>(tweenCount));
      for (size_t i = oldTweens; i < tweens.size(); ++i)
        freeTweens.push_back(static_cast<uint32_t>(i));
    }
    if (sequenceCount > static_cast<int>(oldSequences)) {
      sequences.resize(static_cast<size_t>(sequenceCount));
      for (size_t i = oldSequences; i < sequences.size(); ++i) {
        // Most sequences are a few steps (a wait, a fade, a callback): a slot first taken in play
        // then finds its step list ready.
        sequences[i].items.reserve(kItemsPerSequenceAtLoad);
        freeSequences.push_back(static_cast<uint32_t>(i));
      }
    }
    // Lowest index first, so runs reuse slots in a stable order.
    std::sort(freeTweens.begin(), freeTweens.end(), std::greater<>());
    std::sort(freeSequences.begin(), freeSequences.end(), std::greater<>());
    active.reserve(tweens.size() + sequences.size());
    deferred.reserve(tweens.size() + sequences.size());
  }

  uint32_t TakeTween() {
    if (activeTweens >= tweenCapacity) {
      const int grown = tweenCapacity * 2;
      Log::Warning("tween capacity of " + std::to_string(tweenCapacity) + " exceeded; raised to " +
                   std::to_string(grown));
      baseTweens = grown - reservedTweens;
      ApplyCapacity();
    }
    if (freeTweens.empty()) Reserve(static_cast<int>(tweens.size()) + 1, 0);
    const uint32_t index = freeTweens.back();
    freeTweens.pop_back();
    TweenSlot& s = tweens[index];
    s.state = SlotState::Active;
    ++activeTweens;
    active.push_back({false, index, s.generation});
    return index;
  }

  uint32_t TakeSequence() {
    if (activeSequences >= sequenceCapacity) {
      const int grown = sequenceCapacity * 2;
      Log::Warning("sequence capacity of " + std::to_string(sequenceCapacity) +
                   " exceeded; raised to " + std::to_string(grown));
      baseSequences = grown - reservedSequences;
      ApplyCapacity();
    }
    if (freeSequences.empty()) Reserve(0, static_cast<int>(sequences.size()) + 1);
    const uint32_t index = freeSequences.back();
    freeSequences.pop_back();
    SequenceSlot& s = sequences[index];
    s.state = SlotState::Active;
    ++activeSequences;
    active.push_back({true, index, s.generation});
    return index;
  }

  TweenSlot* Find(const TweenHandle& h) {
    if (h._sequence || h._index >= tweens.size()) return nullptr;
    TweenSlot& s = tweens[h._index];
    return s.generation == h._generation && s.state == SlotState::Active ? &s : nullptr;
  }
  SequenceSlot* FindSequence(const TweenHandle& h) {
    if (!h._sequence || h._index >= sequences.size()) return nullptr;
    SequenceSlot& s = sequences[h._index];
    return s.generation == h._generation && s.state == SlotState::Active ? &s : nullptr;
  }

  // Marks a tween as over; its slot is recycled now or once no callback is running.
  void EndTween(uint32_t index) {
    TweenSlot& s = tweens[index];
    if (s.state != SlotState::Active) return;
    s.state = SlotState::Ended;
    --activeTweens;
    deferred.push_back({false, index});
  }
  void EndSequence(uint32_t index) {
    SequenceSlot& s = sequences[index];
    if (s.state != SlotState::Active) return;
    s.state = SlotState::Ended;
    --activeSequences;
    for (const Item& item : s.items)
      if (item.tween != kNoOwner && tweens[item.tween].generation == item.generation)
        EndTween(item.tween);
    deferred.push_back({true, index});
  }

  void FlushReleases() {
    if (depth > 0) return;
    // A released slot's callbacks may own captured state whose destructor runs here; nothing
    // below relies on `deferred` staying put while that happens.
    for (size_t i = 0; i < deferred.size(); ++i) {
      const Release r = deferred[i];
      if (r.sequence) {
        SequenceSlot& s = sequences[r.index];
        if (s.state != SlotState::Ended) continue;
        s.state = SlotState::Free;
        ++s.generation;
        s.items.clear();
        s.onComplete = nullptr;
        s.onUpdate = nullptr;
        s.life.reset();
        freeSequences.push_back(r.index);
      } else {
        TweenSlot& s = tweens[r.index];
        if (s.state != SlotState::Ended) continue;
        s.state = SlotState::Free;
        ++s.generation;
        s.points.clear();
        s.getter = nullptr;
        s.setter = nullptr;
        s.onComplete = nullptr;
        s.onUpdate = nullptr;
        s.life.reset();
        s.link.reset();
        s.transform = nullptr;
        freeTweens.push_back(r.index);
      }
    }
    deferred.clear();
  }

  void Compact() {
    size_t out = 0;
    for (const Entry& e : active) {
      bool keep;
      if (e.sequence) {
        const SequenceSlot& s = sequences[e.index];
        keep = s.generation == e.generation && s.state == SlotState::Active;
      } else {
        const TweenSlot& s = tweens[e.index];
        keep = s.generation == e.generation && s.state == SlotState::Active && s.owner == kNoOwner;
      }
      if (keep) active[out++] = e;
    }
    active.resize(out);
  }

  // ---- tweens --------------------------------------------------------------------------------

  static bool TargetAlive(const TweenSlot& s) {
    return (!s.life || s.life->alive) && (!s.link || s.link->alive);
  }

  // Fresh settings for a slot being handed out; the path storage keeps its capacity.
  static void ResetSlot(TweenSlot& s) {
    s.kind = Kind::Float;
    s.ease = Ease::OutQuad;
    s.space = PathSpace::World;
    s.unscaled = false;
    s.paused = false;
    s.started = false;
    s.hasGetter = false;
    s.loops = 1;
    s.completedLoops = 0;
    s.duration = 0.0f;
    s.elapsed = 0.0;
    s.owner = kNoOwner;
    s.from = Vec3{0.0f};
    s.to = Vec3{0.0f};
    s.transform = nullptr;
    s.points.clear();
  }

  void Capture(TweenSlot& s) {
    s.started = true;
    switch (s.kind) {
      case Kind::Position:
        s.from = s.transform->Position();
        break;
      case Kind::LocalPosition:
        s.from = s.transform->LocalPosition();
        break;
      case Kind::LocalY:
        s.from.x = s.transform->LocalPosition().y;
        break;
      case Kind::Scale:
        s.from = s.transform->LocalScale();
        break;
      case Kind::Path:
        break;
      case Kind::Float:
        if (s.hasGetter && s.getter) s.from.x = s.getter();
        break;
    }
  }

  // Writes the value at `lapSeconds` of the current lap.
  static void Write(TweenSlot& s, double lapSeconds) {
    const bool atEnd = !(static_cast<double>(s.duration) > lapSeconds);
    const float t = atEnd ? 1.0f : static_cast<float>(lapSeconds / static_cast<double>(s.duration));
    const float e = Easing::Evaluate(s.ease, t);
    switch (s.kind) {
      case Kind::Position:
        s.transform->SetPosition(Mix(s.from, s.to, e, atEnd));
        break;
      case Kind::LocalPosition:
        s.transform->SetLocalPosition(Mix(s.from, s.to, e, atEnd));
        break;
      case Kind::LocalY: {
        Vec3 p = s.transform->LocalPosition();
        p.y = atEnd ? s.to.x : s.from.x + (s.to.x - s.from.x) * e;
        s.transform->SetLocalPosition(p);
        break;
      }
      case Kind::Scale:
        s.transform->SetLocalScale(Mix(s.from, s.to, e, atEnd));
        break;
      case Kind::Path: {
        if (s.points.empty()) break;
        const Vec3 p = atEnd ? s.points.back() : CatmullRom(s.points, e);
        if (s.space == PathSpace::World)
          s.transform->SetPosition(p);
        else
          s.transform->SetLocalPosition(p);
        break;
      }
      case Kind::Float:
        if (s.setter) s.setter(atEnd ? s.to.x : s.from.x + (s.to.x - s.from.x) * e);
        break;
    }
  }

  bool StillActive(uint32_t index, uint32_t generation) const {
    const TweenSlot& s = tweens[index];
    return s.generation == generation && s.state == SlotState::Active;
  }

  void RunUpdate(uint32_t index, uint32_t generation) {
    TweenSlot& s = tweens[index];
    if (s.onUpdate && StillActive(index, generation)) s.onUpdate();
  }

  void UpdateTween(uint32_t index, double dt) {
    TweenSlot& s = tweens[index];
    const uint32_t generation = s.generation;
    if (!TargetAlive(s)) {
      EndTween(index);
      return;
    }
    if (s.paused) return;
    if (!s.started) Capture(s);
    if (!StillActive(index, generation)) return;  // the getter may kill it
    s.elapsed += dt;
    const double d = s.duration;
    if (s.elapsed < d) {
      Write(s, s.elapsed);
      RunUpdate(index, generation);
      return;
    }
    const bool lastLap = s.loops >= 0 && s.completedLoops + 1 >= s.loops;
    if (!lastLap) {
      // A frame longer than a lap finishes it and lands at the same phase of the next lap.
      ++s.completedLoops;
      s.elapsed = d > 0.0 && std::isfinite(d) ? std::fmod(s.elapsed - d, d) : 0.0;
      Write(s, s.elapsed);
      RunUpdate(index, generation);
      return;
    }
    s.elapsed = d;
    s.completedLoops = s.loops;
    Write(s, d);
    RunUpdate(index, generation);
    if (!StillActive(index, generation)) return;
    Complete(index);
  }

  // Ends the tween as completed and runs its OnComplete.
  void Complete(uint32_t index) {
    EndTween(index);
    TweenSlot& s = tweens[index];
    if (s.onComplete) s.onComplete();
  }

  void KillTween(uint32_t index, bool complete) {
    TweenSlot& s = tweens[index];
    const uint32_t generation = s.generation;
    if (complete && TargetAlive(s)) {
      ++depth;
      if (!s.started) Capture(s);
      if (StillActive(index, generation)) {
        s.elapsed = s.duration;
        if (s.loops >= 0) s.completedLoops = s.loops;
        Write(s, s.duration);
        RunUpdate(index, generation);
        if (StillActive(index, generation)) Complete(index);
      }
      --depth;
    } else {
      EndTween(index);
    }
    FlushReleases();
  }

  // ---- sequences -----------------------------------------------------------------------------

  static bool SequenceAlive(const SequenceSlot& s) {
    return !s.linked || (s.life && s.life->alive);
  }

  bool SequenceStillActive(uint32_t index, uint32_t generation) const {
    const SequenceSlot& s = sequences[index];
    return s.generation == generation && s.state == SlotState::Active;
  }

  bool ItemTween(const Item& item) const {
    return item.tween != kNoOwner && StillActive(item.tween, item.generation);
  }

  void Layout(SequenceSlot& seq) {
    double t = 0.0;
    for (Item& item : seq.items) {
      item.start = t;
      if (item.tween != kNoOwner) {
        const TweenSlot& child = tweens[item.tween];
        item.seconds = static_cast<double>(child.duration) * std::max(child.loops, 1);
      }
      t += item.seconds;
    }
    seq.duration = t;
  }

  // Plays every item up to `time` of the lap. False when the sequence ended inside a callback.
  bool Evaluate(uint32_t seqIndex, uint32_t seqGeneration, double time) {
    const size_t count = sequences[seqIndex].items.size();
    for (size_t k = 0; k < count; ++k) {
      Item& item = sequences[seqIndex].items[k];
      if (item.tween == kNoOwner || item.completed || time < item.start) continue;
      if (!ItemTween(item)) {
        item.completed = true;
        continue;
      }
      const uint32_t ti = item.tween;
      const uint32_t tg = item.generation;
      TweenSlot& child = tweens[ti];
      if (!TargetAlive(child)) {
        EndTween(ti);
        item.completed = true;
        continue;
      }
      if (!child.started) {
        Capture(child);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
        if (!StillActive(ti, tg)) continue;
      }
      const double local = time - item.start;
      const double d = child.duration;
      if (local >= item.seconds) {
        item.completed = true;
        child.elapsed = d;
        child.completedLoops = std::max(child.loops, 1);
        Write(child, d);
        RunUpdate(ti, tg);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
        // The child stays alive for the sequence's later laps; it only ends with the sequence.
        if (StillActive(ti, tg) && child.onComplete) child.onComplete();
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
      } else {
        const double lap = d > 0.0 ? std::floor(local / d) : 0.0;
        child.completedLoops = static_cast<int>(lap);  // local < item.seconds bounds it
        child.elapsed = local - lap * d;
        Write(child, child.elapsed);
        RunUpdate(ti, tg);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
      }
    }
    return true;
  }

  void Rewind(SequenceSlot& seq) {
    for (size_t k = seq.items.size(); k-- > 0;) {
      Item& item = seq.items[k];
      item.completed = false;
      if (!ItemTween(item)) continue;
      TweenSlot& child = tweens[item.tween];
      child.completedLoops = 0;
      child.elapsed = 0.0;
      if (child.started && TargetAlive(child)) Write(child, 0.0);
    }
  }

  bool RunSequenceUpdate(uint32_t index, uint32_t generation) {
    SequenceSlot& s = sequences[index];
    if (s.onUpdate) s.onUpdate();
    return SequenceStillActive(index, generation);
  }

  // A sequence is about its items' targets: once one of them is gone, finishing it (and running
  // its OnComplete) would act on a half-destroyed group of objects.
  bool SequenceTargetsAlive(const SequenceSlot& s) const {
    if (!SequenceAlive(s)) return false;
    for (const Item& item : s.items)
      if (ItemTween(item) && !TargetAlive(tweens[item.tween])) return false;
    return true;
  }

  void UpdateSequence(uint32_t index, double dt) {
    SequenceSlot& s = sequences[index];
    const uint32_t generation = s.generation;
    if (!SequenceTargetsAlive(s)) {
      EndSequence(index);
      return;
    }
    if (s.paused) return;
    if (!s.begun) {
      s.begun = true;
      Layout(s);
    }
    s.elapsed += dt;
    const double d = s.duration;
    const bool lapEnded = !(s.elapsed < d);
    if (!Evaluate(index, generation, lapEnded ? d : s.elapsed)) return;
    if (!lapEnded) {
      RunSequenceUpdate(index, generation);
      return;
    }
    const bool lastLap = s.loops >= 0 && s.completedLoops + 1 >= s.loops;
    if (!lastLap) {
      ++s.completedLoops;
      s.elapsed = d > 0.0 && std::isfinite(d) ? std::fmod(s.elapsed - d, d) : 0.0;
      Rewind(s);
      if (!Evaluate(index, generation, s.elapsed)) return;
      RunSequenceUpdate(index, generation);
      return;
    }
    s.elapsed = d;
    s.completedLoops = s.loops;
    if (!RunSequenceUpdate(index, generation)) return;
    EndSequence(index);
    if (s.onComplete) s.onComplete();
  }

  void KillSequence(uint32_t index, bool complete) {
    SequenceSlot& s = sequences[index];
    const uint32_t generation = s.generation;
    if (complete && SequenceTargetsAlive(s)) {
      ++depth;
      if (!s.begun) {
        s.begun = true;
        Layout(s);
      }
      if (Evaluate(index, generation, s.duration)) {
        s.elapsed = s.duration;
        if (s.loops >= 0) s.completedLoops = s.loops;
        if (RunSequenceUpdate(index, generation)) {
          EndSequence(index);
          if (s.onComplete) s.onComplete();
        }
      }
      --depth;
    } else {
      EndSequence(index);
    }
    FlushReleases();
  }

  // ---- the pass ------------------------------------------------------------------------------

  void Advance(double scaled, double unscaled) {
    ++depth;
    // Tweens started by callbacks of this pass sit beyond `count` and wait for the next pass.
    const size_t count = active.size();
    for (size_t i = 0; i < count; ++i) {
      const Entry e = active[i];
      if (e.sequence) {
        const SequenceSlot& s = sequences[e.index];
        if (s.generation != e.generation || s.state != SlotState::Active) continue;
        UpdateSequence(e.index, s.unscaled ? unscaled : scaled);
      } else {
        const TweenSlot& s = tweens[e.index];
        if (s.generation != e.generation || s.state != SlotState::Active || s.owner != kNoOwner)
          continue;
        UpdateTween(e.index, s.unscaled ? unscaled : scaled);
      }
    }
    --depth;
    Compact();
    FlushReleases();
  }

  void KillAll(bool complete) {
    ++depth;
    const size_t count = active.size();
    for (size_t i = 0; i < count; ++i) {
      const Entry e = active[i];
      if (e.sequence) {
        if (SequenceStillActive(e.index, e.generation)) KillSequence(e.index, complete);
      } else if (StillActive(e.index, e.generation) && tweens[e.index].owner == kNoOwner) {
        KillTween(e.index, complete);
      }
    }
    --depth;
    Compact();
    FlushReleases();
  }
};

// ---- TweenSystem ---------------------------------------------------------------------------

TweenSystem::TweenSystem(Scene& scene) : SceneSystem(scene), _impl(std::make_unique<Impl>(*this)) {
  _impl->baseTweens = kDefaultTweenCapacity;
  _impl->baseSequences = kDefaultSequenceCapacity;
  _impl->ApplyCapacity();
}

TweenSystem::~TweenSystem() = default;

void TweenSystem::SetCapacity(int tweens, int sequences) {
  _impl->baseTweens = std::max(tweens, 1);
  _impl->baseSequences = std::max(sequences, 1);
  _impl->ApplyCapacity();
}

void TweenSystem::Reserve(int tweens, int sequences) {
  constexpr int kMaxReserved = 1 << 24;
  _impl->reservedTweens = std::min(_impl->reservedTweens + std::max(tweens, 0), kMaxReserved);
  _impl->reservedSequences =
      std::min(_impl->reservedSequences + std::max(sequences, 0), kMaxReserved);
  _impl->ApplyCapacity();
}

int TweenSystem::TweenCapacity() const {
  return _impl->tweenCapacity;
}
int TweenSystem::SequenceCapacity() const {
  return _impl->sequenceCapacity;
}
int TweenSystem::ActiveTweens() const {
  return _impl->activeTweens;
}
int TweenSystem::ActiveSequences() const {
  return _impl->activeSequences;
}

void TweenSystem::KillAll(bool complete) {
  _impl->KillAll(complete);
}

void TweenSystem::Advance(float scaledSeconds, float unscaledSeconds) {
  _impl->Advance(static_cast<double>(SanitizeSeconds(scaledSeconds)),
                 static_cast<double>(SanitizeSeconds(unscaledSeconds)));
}

void TweenSystem::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::Tweens) return;
  const Time& time = GetScene().GetTime();
  Advance(time.DeltaTime(), time.UnscaledDeltaTime());
}

void TweenSystem::OnUnload() {
  _impl->KillAll(false);
  // The next load's objects reserve again what they need.
  _impl->reservedTweens = 0;
  _impl->reservedSequences = 0;
  _impl->ApplyCapacity();
}

// ---- creation ------------------------------------------------------------------------------

TweenHandle TweenSystem::CreateTransformTween(Kind kind, Transform& target, Vec3 to,
                                              float duration) {
  const uint32_t index = _impl->TakeTween();
  Impl::TweenSlot& s = _impl->tweens[index];
  Impl::ResetSlot(s);
  s.kind = kind;
  s.to = to;
  s.duration = SanitizeDuration(duration);
  s.transform = &target;
  s.life = target.GetGameObject().Life();
  return TweenHandle(this, index, s.generation, false);
}

TweenHandle TweenSystem::CreatePath(Transform& target, std::span<const Vec3> points, float duration,
                                    PathSpace space) {
  TweenHandle h = CreateTransformTween(Kind::Path, target,
                                       points.empty() ? Vec3{0.0f} : points.back(), duration);
  Impl::TweenSlot& s = _impl->tweens[h._index];
  s.space = space;
  s.points.assign(points.begin(), points.end());
  return h;
}

TweenHandle TweenSystem::CreateFloat(std::function<float()> getter,
                                     std::function<void(float)> setter, float from, float to,
                                     float duration) {
  const uint32_t index = _impl->TakeTween();
  Impl::TweenSlot& s = _impl->tweens[index];
  Impl::ResetSlot(s);
  s.kind = Kind::Float;
  s.hasGetter = static_cast<bool>(getter);
  s.getter = std::move(getter);
  s.setter = std::move(setter);
  s.from = Vec3{from, 0.0f, 0.0f};
  s.to = Vec3{to, 0.0f, 0.0f};
  s.duration = SanitizeDuration(duration);
  return TweenHandle(this, index, s.generation, false);
}

TweenHandle TweenSystem::CreateSequence() {
  const uint32_t index = _impl->TakeSequence();
  Impl::SequenceSlot& s = _impl->sequences[index];
  s.unscaled = false;
  s.paused = false;
  s.begun = false;
  s.linked = false;
  s.loops = 1;
  s.completedLoops = 0;
  s.duration = 0.0;
  s.elapsed = 0.0;
  s.items.clear();
  return TweenHandle(this, index, s.generation, true);
}

// ---- handle operations ---------------------------------------------------------------------

bool TweenSystem::IsActive(const TweenHandle& h) const {
  return h._sequence ? _impl->FindSequence(h) != nullptr : _impl->Find(h) != nullptr;
}

bool TweenSystem::IsPlaying(const TweenHandle& h) const {
  if (h._sequence) {
    const Impl::SequenceSlot* s = _impl->FindSequence(h);
    return s && !s->paused;
  }
  const Impl::TweenSlot* s = _impl->Find(h);
  if (!s) return false;
  if (s->owner == kNoOwner) return !s->paused;
  const Impl::SequenceSlot& owner = _impl->sequences[s->owner];
  return owner.state == SlotState::Active && !owner.paused;
}

float TweenSystem::Duration(const TweenHandle& h) const {
  if (Impl::SequenceSlot* s = _impl->FindSequence(h)) {
    if (!s->begun) _impl->Layout(*s);
    return static_cast<float>(s->duration);
  }
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? s->duration : 0.0f;
}

float TweenSystem::Elapsed(const TweenHandle& h) const {
  if (const Impl::SequenceSlot* s = _impl->FindSequence(h)) return static_cast<float>(s->elapsed);
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? static_cast<float>(s->elapsed) : 0.0f;
}

int TweenSystem::CompletedLoops(const TweenHandle& h) const {
  if (const Impl::SequenceSlot* s = _impl->FindSequence(h)) return s->completedLoops;
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? s->completedLoops : 0;
}

void TweenSystem::Kill(const TweenHandle& h, bool complete) {
  if (_impl->FindSequence(h)) {
    _impl->KillSequence(h._index, complete);
  } else if (Impl::TweenSlot* s = _impl->Find(h)) {
    // A sequence's item completes as part of its sequence; alone it is only taken out.
    _impl->KillTween(h._index, complete && s->owner == kNoOwner);
  }
}

void TweenSystem::SetPaused(const TweenHandle& h, bool paused) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->paused = paused;
  if (Impl::TweenSlot* s = _impl->Find(h)) s->paused = paused;
}

void TweenSystem::SetEase(const TweenHandle& h, Ease ease) {
  if (Impl::TweenSlot* s = _impl->Find(h)) s->ease = ease;
}

void TweenSystem::SetLoops(const TweenHandle& h, int loops) {
  const int laps = loops == -1 ? -1 : std::max(loops, 1);
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->loops = laps;
  if (Impl::TweenSlot* s = _impl->Find(h)) {
    if (laps == -1 && s->owner != kNoOwner) {
      Log::Warning("endless loops refused for a tween inside a sequence; it plays once");
      s->loops = 1;
      return;
    }
    s->loops = laps;
  }
}

void TweenSystem::SetUnscaled(const TweenHandle& h, bool unscaled) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->unscaled = unscaled;
  if (Impl::TweenSlot* s = _impl->Find(h)) s->unscaled = unscaled;
}

void TweenSystem::SetOnComplete(const TweenHandle& h, std::function<void()> callback) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h))
    q->onComplete = std::move(callback);
  else if (Impl::TweenSlot* s = _impl->Find(h))
    s->onComplete = std::move(callback);
}

void TweenSystem::SetOnUpdate(const TweenHandle& h, std::function<void()> callback) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h))
    q->onUpdate = std::move(callback);
  else if (Impl::TweenSlot* s = _impl->Find(h))
    s->onUpdate = std::move(callback);
}

void TweenSystem::SetLink(const TweenHandle& h, const GameObject& object) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) {
    q->life = object.Life();
    q->linked = true;
  } else if (Impl::TweenSlot* s = _impl->Find(h)) {
    s->link = object.Life();
  }
}

void TweenSystem::Append(const TweenHandle& sequence, const TweenHandle& tween) {
  Impl::SequenceSlot* q = _impl->FindSequence(sequence);
  if (!q) {
    Log::Warning("Append on a handle that is not a running sequence; ignored");
    return;
  }
  if (q->begun) {
    Log::Warning("Append after the sequence began to play; ignored");
    return;
  }
  Impl::TweenSlot* s = _impl->Find(tween);
  if (!s || s->started || s->owner != kNoOwner) {
    Log::Warning("Append of a tween that ended, began to play or belongs to a sequence; ignored");
    return;
  }
  if (s->loops == -1) {
    Log::Warning("endless loops refused for a tween inside a sequence; it plays once");
    s->loops = 1;
  }
  s->owner = sequence._index;
  Impl::Item item;
  item.tween = tween._index;
  item.generation = tween._generation;
  q->items.push_back(item);
}

void TweenSystem::AddInterval(const TweenHandle& sequence, float seconds, bool prepend) {
  Impl::SequenceSlot* q = _impl->FindSequence(sequence);
  if (!q) {
    Log::Warning("interval on a handle that is not a running sequence; ignored");
    return;
  }
  if (q->begun) {
    Log::Warning("interval added after the sequence began to play; ignored");
    return;
  }
  Impl::Item item;
  item.seconds = static_cast<double>(SanitizeDuration(seconds));
  q->items.push_back(item);
  if (prepend) std::rotate(q->items.begin(), q->items.end() - 1, q->items.end());
}

}  // namespace Engine
