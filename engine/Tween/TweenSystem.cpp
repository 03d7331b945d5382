/*
 * Runs the tweens and sequences of one scene out of two slot pools. Creating one takes a free slot
 * and lists it in Active; each Tweens phase walks that list, reads the start value on the first
 * advance, writes the new value and runs the callbacks. A tween appended to a sequence is skipped
 * by the walk and driven by its sequence instead. Ended slots are queued and recycled only when no
 * pass or kill is on the stack, and a generation count makes older handles miss. Since user code
 * may kill or create tweens, the slot is checked again after callbacks.
 */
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

// Stands for "no sequence" in a tween's Owner and for "no tween" in a sequence's Item.
constexpr uint32_t kNoOwner = UINT32_MAX;

// A slot goes Free, Active, Ended and back to Free. Ended means over for every lookup, while its
// callbacks are still held because one of them may be running.
enum class SlotState : uint8_t { Free, Active, Ended };

// For frame times: infinity becomes 0 as well, since one infinite step would finish every tween
// with a finite duration.
float SanitizeSeconds(float seconds) {
  return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// Durations may be infinite (a tween that only ends when killed); NaN and negatives may not.
float SanitizeDuration(float seconds) {
  // A comparison with NaN is false, so NaN takes the 0 branch.
  return seconds > 0.0f ? seconds : 0.0f;
}

// At the end `to` itself is returned, because from + (to - from) * 1 can be off by rounding.
Vec3 Mix(Vec3 from, Vec3 to, float e, bool atEnd) {
  return atEnd ? to : from + (to - from) * e;
}

// Uniform Catmull-Rom through every point, with mirrored phantom points at both ends so the
// curve starts and ends on the first and last point.
Vec3 CatmullRom(const std::vector<Vec3>& p, float u01) {
  // Needs at least one point; Write checks for that. A single point returns early, as n - 2 would
  // wrap around below.
  const size_t n = p.size();
  if (n == 1) return p[0];
  // Each segment gets an equal share: with 4 points, 0.5 becomes u = 1.5, the middle of segment 1.
  // The clamp also cuts the overshoot of the Back eases, so the target waits at an end of the path
  // instead of leaving it.
  const float u = std::clamp(u01, 0.0f, 1.0f) * static_cast<float>(n - 1);
  size_t seg = static_cast<size_t>(u);  // u is finite and within [0, n - 1]
  // At u = n - 1 the segment index would be n - 1 and p[seg + 1] would lie past the end; the last
  // segment with t = 1 gives the same point.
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

// All state behind TweenSystem. Methods take slot indices rather than handles once a handle has
// been resolved, and pair the index with a generation wherever user code may run in between.
struct TweenSystem::Impl {
  struct TweenSlot {
    // Raised at each release. It starts at 1, so a handle's default generation of 0 does not match
    // a fresh slot.
    uint32_t Generation = 1;
    SlotState State = SlotState::Free;
    Kind kind = Kind::Float;
    Ease ease = Ease::OutQuad;
    PathSpace Space = PathSpace::World;
    bool Unscaled = false;
    bool Paused = false;
    // Set when the start value is read. From then on the tween cannot be appended to a sequence.
    bool Started = false;
    bool HasGetter = false;
    int Loops = 1;
    int CompletedLoops = 0;
    float Duration = 0.0f;
    // A double, so that many small frame steps add up with little rounding error.
    double Elapsed = 0.0;  // within the current lap
    // Index of the sequence that drives this tween. While it is set, the pass skips the tween and
    // its own Paused and Unscaled have no effect.
    uint32_t Owner = kNoOwner;
    // Float and LocalY tweens use only the x of From and To.
    Vec3 From{0.0f};
    Vec3 To{0.0f};
    // May be used only while Life says the object is alive, so TargetAlive comes before each
    // Capture or Write.
    Transform* transform = nullptr;
    std::shared_ptr<ObjectLife> Life;  // the target's object
    std::shared_ptr<ObjectLife> Link;  // SetLink
    std::vector<Vec3> Points;
    std::function<float()> Getter;
    std::function<void(float)> Setter;
    std::function<void()> OnComplete;
    std::function<void()> OnUpdate;
  };

  // One step of a sequence. The generation is kept with the index because a child can be killed on
  // its own and its slot handed to another tween.
  struct Item {
    uint32_t Tween = kNoOwner;  // kNoOwner: an interval
    uint32_t Generation = 0;
    double Seconds = 0.0;  // interval length; for tweens filled in at layout
    // Sum of the lengths of the items before this one, set by Layout.
    double Start = 0.0;
    // Done in the current lap of the sequence; Rewind clears it for the next.
    bool Completed = false;
  };

  struct SequenceSlot {
    uint32_t Generation = 1;
    SlotState State = SlotState::Free;
    bool Unscaled = false;
    bool Paused = false;
    // Set at the first update that is not paused, or by a completing kill. The layout is fixed
    // from then on, so Append and intervals are refused.
    bool Begun = false;
    // Tells a sequence without a link, which counts as alive, from one whose linked object must be
    // checked.
    bool Linked = false;
    int Loops = 1;
    int CompletedLoops = 0;
    double Duration = 0.0;
    double Elapsed = 0.0;
    std::shared_ptr<ObjectLife> Life;
    std::vector<Item> Items;
    std::function<void()> OnComplete;
    std::function<void()> OnUpdate;
  };

  // A started tween or sequence in the order of starting. An entry can outlive its tween until the
  // next Compact; the generation shows that the slot has since been reused.
  struct Entry {
    bool Sequence;
    uint32_t Index;
    uint32_t Generation;
  };

  struct Release {
    bool Sequence;
    uint32_t Index;
  };

  explicit Impl(TweenSystem& owner) : Self(owner) {}

  TweenSystem& Self;
  // Deques: growing never moves a slot, so a callback running from a slot may create tweens.
  std::deque<TweenSlot> Tweens;
  std::deque<SequenceSlot> Sequences;
  // Used as a stack: the next slot is taken from the back.
  std::vector<uint32_t> FreeTweens;
  std::vector<uint32_t> FreeSequences;
  std::vector<Entry> Active;
  // Ended slots waiting for FlushReleases.
  std::vector<Release> Deferred;
  int TweenCapacity = 0;
  int SequenceCapacity = 0;
  // What SetCapacity asked for and what this load's objects reserved; each capacity is the sum.
  int BaseTweens = 0;
  int BaseSequences = 0;
  int ReservedTweens = 0;
  int ReservedSequences = 0;
  // Counts only Active slots. It drops as soon as a tween ends, before the slot is free again.
  int ActiveTweens = 0;
  int ActiveSequences = 0;
  // Above 0 while an update pass or a Kill(true) runs callbacks: released slots wait until it is
  // back at 0, so no slot whose callback is on the stack is ever reused.
  int Depth = 0;

  // ---- slots ---------------------------------------------------------------------------------

  // Capacities from the base and the reservations. A bound keeps a run-away count from
  // overflowing; the pool would not fit in memory long before.
  void ApplyCapacity() {
    // The sum is taken in 64 bits and then bounded, so it cannot wrap.
    constexpr int64_t kMaxCapacity = int64_t(1) << 24;
    TweenCapacity = int(std::min<int64_t>(int64_t(BaseTweens) + ReservedTweens, kMaxCapacity));
    SequenceCapacity =
        int(std::min<int64_t>(int64_t(BaseSequences) + ReservedSequences, kMaxCapacity));
    // Slots grow at least by half, so that objects reserving one by one at load cost no more
    // than one growth each on average; more slots than the capacity do no harm.
    auto grown = [](int wanted, size_t have) {
      // With 64 slots and a wish for 65 this asks for 96. A wish that already fits is passed on as
      // it is and Reserve does nothing with it.
      if (wanted <= static_cast<int>(have)) return wanted;
      return int(std::max<int64_t>(wanted, int64_t(have) + int64_t(have) / 2));
    };
    Reserve(grown(TweenCapacity, Tweens.size()), grown(SequenceCapacity, Sequences.size()));
  }

  static constexpr size_t kItemsPerSequenceAtLoad = 4;

  // Adds slots up to the given totals and puts the new ones on the free lists. It never shrinks a
  // pool, so a lower capacity leaves the existing slots and handles untouched.
  void Reserve(int tweenCount, int sequenceCount) {
    const size_t oldTweens = Tweens.size();
    const size_t oldSequences = Sequences.size();
    if (tweenCount <= static_cast<int>(oldTweens) &&
        sequenceCount <= static_cast<int>(oldSequences))
      return;
    if (tweenCount > static_cast<int>(oldTweens)) {
      Tweens.resize(static_cast<size_t>(tweenCount));
      for (size_t i = oldTweens; i < Tweens.size(); ++i)
        FreeTweens.push_back(static_cast<uint32_t>(i));
    }
    if (sequenceCount > static_cast<int>(oldSequences)) {
      Sequences.resize(static_cast<size_t>(sequenceCount));
      for (size_t i = oldSequences; i < Sequences.size(); ++i) {
        // Most sequences are a few steps (a wait, a fade, a callback): a slot first taken in play
        // then finds its step list ready.
        Sequences[i].Items.reserve(kItemsPerSequenceAtLoad);
        FreeSequences.push_back(static_cast<uint32_t>(i));
      }
    }
    // Lowest index first, so runs reuse slots in a stable order.
    std::sort(FreeTweens.begin(), FreeTweens.end(), std::greater<>());
    // Descending order puts the lowest index at the back, where the Take methods pop.
    std::sort(FreeSequences.begin(), FreeSequences.end(), std::greater<>());
    Active.reserve(Tweens.size() + Sequences.size());
    Deferred.reserve(Tweens.size() + Sequences.size());
  }

  // Hands out a slot that still has its old plain settings, so the caller must run ResetSlot
  // before using it. Going over the capacity is logged and raises it, rather than refusing the
  // tween.
  uint32_t TakeTween() {
    if (ActiveTweens >= TweenCapacity) {
      const int grown = TweenCapacity * 2;
      Log::Warning("tween capacity of " + std::to_string(TweenCapacity) + " exceeded; raised to " +
                   std::to_string(grown));
      // The reservations stay as they are and the base takes up the rest: capacity 100 with 30
      // reserved doubles to 200, so the base becomes 170 and the sum is 200 again.
      BaseTweens = grown - ReservedTweens;
      ApplyCapacity();
    }
    // The free list can be empty below the capacity: slots that ended during the running pass no
    // longer count as active but are not released yet.
    if (FreeTweens.empty()) Reserve(static_cast<int>(Tweens.size()) + 1, 0);
    const uint32_t index = FreeTweens.back();
    FreeTweens.pop_back();
    TweenSlot& s = Tweens[index];
    s.State = SlotState::Active;
    ++ActiveTweens;
    Active.push_back({false, index, s.Generation});
    return index;
  }

  // Works as TakeTween does, on the sequence pool; CreateSequence resets the plain settings.
  uint32_t TakeSequence() {
    if (ActiveSequences >= SequenceCapacity) {
      const int grown = SequenceCapacity * 2;
      Log::Warning("sequence capacity of " + std::to_string(SequenceCapacity) +
                   " exceeded; raised to " + std::to_string(grown));
      BaseSequences = grown - ReservedSequences;
      ApplyCapacity();
    }
    if (FreeSequences.empty()) Reserve(0, static_cast<int>(Sequences.size()) + 1);
    const uint32_t index = FreeSequences.back();
    FreeSequences.pop_back();
    SequenceSlot& s = Sequences[index];
    s.State = SlotState::Active;
    ++ActiveSequences;
    Active.push_back({true, index, s.Generation});
    return index;
  }

  // Null for a sequence's handle, an index outside the pool, a recycled slot or an ended tween, so
  // callers need only one test.
  TweenSlot* Find(const TweenHandle& h) {
    if (h._sequence || h._index >= Tweens.size()) return nullptr;
    TweenSlot& s = Tweens[h._index];
    return s.Generation == h._generation && s.State == SlotState::Active ? &s : nullptr;
  }
  SequenceSlot* FindSequence(const TweenHandle& h) {
    if (!h._sequence || h._index >= Sequences.size()) return nullptr;
    SequenceSlot& s = Sequences[h._index];
    return s.Generation == h._generation && s.State == SlotState::Active ? &s : nullptr;
  }

  // Marks a tween as over; its slot is recycled now or once no callback is running.
  void EndTween(uint32_t index) {
    TweenSlot& s = Tweens[index];
    // Ending twice must not lower the count or queue the slot a second time.
    if (s.State != SlotState::Active) return;
    s.State = SlotState::Ended;
    --ActiveTweens;
    Deferred.push_back({false, index});
  }
  void EndSequence(uint32_t index) {
    SequenceSlot& s = Sequences[index];
    if (s.State != SlotState::Active) return;
    s.State = SlotState::Ended;
    --ActiveSequences;
    // Children end with their sequence. Without the generation check, a child killed earlier could
    // have given its slot to an unrelated tween, which would end here.
    for (const Item& item : s.Items)
      if (item.Tween != kNoOwner && Tweens[item.Tween].Generation == item.Generation)
        EndTween(item.Tween);
    Deferred.push_back({true, index});
  }

  // Recycles the queued slots. It does nothing while Depth is above 0, so it can be called after
  // every kill; the outermost pass or kill then does the work.
  void FlushReleases() {
    if (Depth > 0) return;
    // A released slot's callbacks may own captured state whose destructor runs here; nothing
    // below relies on `deferred` staying put while that happens.
    for (size_t i = 0; i < Deferred.size(); ++i) {
      // A copy, since a destructor below may end another tween and make Deferred reallocate.
      const Release r = Deferred[i];
      if (r.Sequence) {
        SequenceSlot& s = Sequences[r.Index];
        if (s.State != SlotState::Ended) continue;
        // Set before the callbacks are destroyed: if a destructor leads to a nested flush, that
        // one skips this slot. The index goes on the free list last, so the slot cannot be taken
        // while it is still being emptied.
        s.State = SlotState::Free;
        ++s.Generation;
        // The vector keeps its storage for the next sequence in this slot.
        s.Items.clear();
        s.OnComplete = nullptr;
        s.OnUpdate = nullptr;
        s.Life.reset();
        FreeSequences.push_back(r.Index);
      } else {
        TweenSlot& s = Tweens[r.Index];
        if (s.State != SlotState::Ended) continue;
        s.State = SlotState::Free;
        ++s.Generation;
        s.Points.clear();
        s.Getter = nullptr;
        s.Setter = nullptr;
        s.OnComplete = nullptr;
        s.OnUpdate = nullptr;
        s.Life.reset();
        s.Link.reset();
        s.transform = nullptr;
        FreeTweens.push_back(r.Index);
      }
    }
    Deferred.clear();
  }

  // Drops entries of ended slots and of tweens that now belong to a sequence, keeping the order of
  // the rest. An appended tween never returns to the list, because Owner is not cleared before the
  // slot is reset for a new tween.
  void Compact() {
    size_t out = 0;
    for (const Entry& e : Active) {
      bool keep;
      if (e.Sequence) {
        const SequenceSlot& s = Sequences[e.Index];
        keep = s.Generation == e.Generation && s.State == SlotState::Active;
      } else {
        const TweenSlot& s = Tweens[e.Index];
        keep = s.Generation == e.Generation && s.State == SlotState::Active && s.Owner == kNoOwner;
      }
      if (keep) Active[out++] = e;
    }
    Active.resize(out);
  }

  // ---- tweens --------------------------------------------------------------------------------

  static bool TargetAlive(const TweenSlot& s) {
    // A missing token counts as alive: a float tween without a link has no object that could end
    // it. When both are set, either object's end is enough.
    return (!s.Life || s.Life->Alive) && (!s.Link || s.Link->Alive);
  }

  // Fresh settings for a slot being handed out; the path storage keeps its capacity.
  static void ResetSlot(TweenSlot& s) {
    // Callbacks, Life and Link are not touched here because FlushReleases already cleared them.
    s.kind = Kind::Float;
    s.ease = Ease::OutQuad;
    s.Space = PathSpace::World;
    s.Unscaled = false;
    s.Paused = false;
    s.Started = false;
    s.HasGetter = false;
    s.Loops = 1;
    s.CompletedLoops = 0;
    s.Duration = 0.0f;
    s.Elapsed = 0.0;
    s.Owner = kNoOwner;
    s.From = Vec3{0.0f};
    s.To = Vec3{0.0f};
    s.transform = nullptr;
    s.Points.clear();
  }

  // Reads the start value, once per tween. Later laps and the replays of a sequence reuse it, so
  // they begin at the same place even when the target was moved in between.
  void Capture(TweenSlot& s) {
    // Set before the getter runs, so a completing kill from inside the getter does not capture
    // again.
    s.Started = true;
    switch (s.kind) {
      case Kind::Position:
        s.From = s.transform->Position();
        break;
      case Kind::LocalPosition:
        s.From = s.transform->LocalPosition();
        break;
      case Kind::LocalY:
        // The height goes into x, where To also holds it.
        s.From.x = s.transform->LocalPosition().y;
        break;
      case Kind::Scale:
        s.From = s.transform->LocalScale();
        break;
      case Kind::Path:
        break;
      case Kind::Float:
        // Without a getter, From keeps the value given at creation.
        if (s.HasGetter && s.Getter) s.From.x = s.Getter();
        break;
    }
  }

  // Writes the value at `lapSeconds` of the current lap.
  static void Write(TweenSlot& s, double lapSeconds) {
    // Written as a negation so that a duration of 0 counts as the end and is never divided by. An
    // infinite duration gives t = 0 and holds the start value until a completing kill passes
    // infinity as the lap time.
    const bool atEnd = !(static_cast<double>(s.Duration) > lapSeconds);
    const float t = atEnd ? 1.0f : static_cast<float>(lapSeconds / static_cast<double>(s.Duration));
    const float e = Easing::Evaluate(s.ease, t);
    switch (s.kind) {
      case Kind::Position:
        s.transform->SetPosition(Mix(s.From, s.To, e, atEnd));
        break;
      case Kind::LocalPosition:
        s.transform->SetLocalPosition(Mix(s.From, s.To, e, atEnd));
        break;
      case Kind::LocalY: {
        // Read again on each write, so other code may move x and z while the tween runs.
        Vec3 p = s.transform->LocalPosition();
        p.y = atEnd ? s.To.x : s.From.x + (s.To.x - s.From.x) * e;
        s.transform->SetLocalPosition(p);
        break;
      }
      case Kind::Scale:
        s.transform->SetLocalScale(Mix(s.From, s.To, e, atEnd));
        break;
      case Kind::Path: {
        if (s.Points.empty()) break;
        // The last point is taken directly, so the curve's rounding cannot miss it.
        const Vec3 p = atEnd ? s.Points.back() : CatmullRom(s.Points, e);
        if (s.Space == PathSpace::World)
          s.transform->SetPosition(p);
        else
          s.transform->SetLocalPosition(p);
        break;
      }
      case Kind::Float:
        if (s.Setter) s.Setter(atEnd ? s.To.x : s.From.x + (s.To.x - s.From.x) * e);
        break;
    }
  }

  // For use after user code has run: false once the slot was ended, even though it is not recycled
  // yet.
  bool StillActive(uint32_t index, uint32_t generation) const {
    const TweenSlot& s = Tweens[index];
    return s.Generation == generation && s.State == SlotState::Active;
  }

  void RunUpdate(uint32_t index, uint32_t generation) {
    TweenSlot& s = Tweens[index];
    // The check is needed because a setter called by Write may have killed the tween, and a killed
    // tween runs no more callbacks.
    if (s.OnUpdate && StillActive(index, generation)) s.OnUpdate();
  }

  // One step of a tween that is not in a sequence. A paused tween returns before Capture, so one
  // paused from the start reads its start value only when it is resumed.
  void UpdateTween(uint32_t index, double dt) {
    TweenSlot& s = Tweens[index];
    const uint32_t generation = s.Generation;
    // Comes before everything else, even for a paused tween, because the transform may already be
    // gone.
    if (!TargetAlive(s)) {
      EndTween(index);
      return;
    }
    if (s.Paused) return;
    if (!s.Started) Capture(s);
    if (!StillActive(index, generation)) return;  // the getter may kill it
    s.Elapsed += dt;
    const double d = s.Duration;
    if (s.Elapsed < d) {
      Write(s, s.Elapsed);
      RunUpdate(index, generation);
      return;
    }
    // With 3 loops the last lap is the one that begins with 2 completed. Endless tweens have -1
    // and never reach a last lap.
    const bool lastLap = s.Loops >= 0 && s.CompletedLoops + 1 >= s.Loops;
    if (!lastLap) {
      // A frame longer than a lap finishes it and lands at the same phase of the next lap.
      ++s.CompletedLoops;
      // With laps of 0.5 s and 1.2 s elapsed, fmod(0.7, 0.5) puts the tween 0.2 s into a lap. One
      // update adds one to the lap count, however long the frame was. A duration of 0 restarts at
      // 0, as fmod by 0 would give NaN.
      s.Elapsed = d > 0.0 && std::isfinite(d) ? std::fmod(s.Elapsed - d, d) : 0.0;
      Write(s, s.Elapsed);
      RunUpdate(index, generation);
      return;
    }
    // Cuts the overshoot, so Elapsed never reads more than the duration.
    s.Elapsed = d;
    s.CompletedLoops = s.Loops;
    Write(s, d);
    RunUpdate(index, generation);
    // The setter or OnUpdate may have killed the tween; OnComplete must not follow then.
    if (!StillActive(index, generation)) return;
    Complete(index);
  }

  // Ends the tween as completed and runs its OnComplete.
  void Complete(uint32_t index) {
    // Ended first, so that inside the callback the handle already reads as inactive and killing it
    // again does nothing. Callers hold Depth above 0, which keeps the callback alive in its slot
    // while it runs.
    EndTween(index);
    TweenSlot& s = Tweens[index];
    if (s.OnComplete) s.OnComplete();
  }

  // Ends one tween. With `complete` it takes the same steps as a last update: capture if needed,
  // write the end value, OnUpdate, OnComplete. If the target is gone it only ends, without a write
  // or a callback.
  void KillTween(uint32_t index, bool complete) {
    TweenSlot& s = Tweens[index];
    const uint32_t generation = s.Generation;
    if (complete && TargetAlive(s)) {
      // Keeps this slot from being recycled by a nested kill while its callbacks run.
      ++Depth;
      if (!s.Started) Capture(s);
      if (StillActive(index, generation)) {
        s.Elapsed = s.Duration;
        // An endless tween keeps the number of laps it really finished.
        if (s.Loops >= 0) s.CompletedLoops = s.Loops;
        Write(s, s.Duration);
        RunUpdate(index, generation);
        if (StillActive(index, generation)) Complete(index);
      }
      // Must come before FlushReleases, which would otherwise return at once.
      --Depth;
    } else {
      EndTween(index);
    }
    FlushReleases();
  }

  // ---- sequences -----------------------------------------------------------------------------

  static bool SequenceAlive(const SequenceSlot& s) {
    return !s.Linked || (s.Life && s.Life->Alive);
  }

  bool SequenceStillActive(uint32_t index, uint32_t generation) const {
    const SequenceSlot& s = Sequences[index];
    return s.Generation == generation && s.State == SlotState::Active;
  }

  // False for an interval and also for a child that was killed on its own.
  bool ItemTween(const Item& item) const {
    return item.Tween != kNoOwner && StillActive(item.Tween, item.Generation);
  }

  // Places the items one after another. An interval of 0.5 s, a tween of 1 s with 2 loops and a
  // tween of 0.25 s start at 0, 0.5 and 2.5, and the sequence lasts 2.75 s.
  void Layout(SequenceSlot& seq) {
    double t = 0.0;
    for (Item& item : seq.Items) {
      item.Start = t;
      if (item.Tween != kNoOwner) {
        const TweenSlot& child = Tweens[item.Tween];
        item.Seconds = static_cast<double>(child.Duration) * std::max(child.Loops, 1);
      }
      t += item.Seconds;
    }
    seq.Duration = t;
  }

  // Plays every item up to `time` of the lap. False when the sequence ended inside a callback.
  bool Evaluate(uint32_t seqIndex, uint32_t seqGeneration, double time) {
    // The count stays valid during the loop: every caller has set Begun, so callbacks cannot add
    // items.
    const size_t count = Sequences[seqIndex].Items.size();
    for (size_t k = 0; k < count; ++k) {
      Item& item = Sequences[seqIndex].Items[k];
      // Intervals have nothing to play; they act only through the start times of the items after
      // them.
      if (item.Tween == kNoOwner || item.Completed || time < item.Start) continue;
      // A child killed alone is passed over, but its time stays in the layout as a wait.
      if (!ItemTween(item)) {
        item.Completed = true;
        continue;
      }
      const uint32_t ti = item.Tween;
      const uint32_t tg = item.Generation;
      TweenSlot& child = Tweens[ti];
      if (!TargetAlive(child)) {
        EndTween(ti);
        item.Completed = true;
        continue;
      }
      // Read only when the sequence gets here. Earlier items have already written their values, so
      // a second move of the same target starts where the first one ended.
      if (!child.Started) {
        Capture(child);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
        if (!StillActive(ti, tg)) continue;
      }
      const double local = time - item.Start;
      const double d = child.Duration;
      // A long frame can finish several items in one call. In the layout described at Layout, time
      // 2.6 completes the first tween (local 2.1 of 2) and then puts the second one at 0.1 s.
      if (local >= item.Seconds) {
        // Set before any callback and kept until Rewind, so an item fires its OnComplete once per
        // lap of the sequence, after all its own loops.
        item.Completed = true;
        child.Elapsed = d;
        child.CompletedLoops = std::max(child.Loops, 1);
        Write(child, d);
        RunUpdate(ti, tg);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
        // The child stays alive for the sequence's later laps; it only ends with the sequence.
        if (StillActive(ti, tg) && child.OnComplete) child.OnComplete();
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
      } else {
        // The child's own loops are worked out from the time: a 1 s tween at local 1.3 is in lap 1
        // with 0.3 s elapsed.
        const double lap = d > 0.0 ? std::floor(local / d) : 0.0;
        child.CompletedLoops = static_cast<int>(lap);  // local < item.seconds bounds it
        child.Elapsed = local - lap * d;
        Write(child, child.Elapsed);
        RunUpdate(ti, tg);
        if (!SequenceStillActive(seqIndex, seqGeneration)) return false;
      }
    }
    return true;
  }

  // Puts the children back for the next lap. It goes backwards so that, when several items move
  // the same target, the first item's start value is written last and is the one that stays.
  void Rewind(SequenceSlot& seq) {
    for (size_t k = seq.Items.size(); k-- > 0;) {
      Item& item = seq.Items[k];
      item.Completed = false;
      if (!ItemTween(item)) continue;
      TweenSlot& child = Tweens[item.Tween];
      child.CompletedLoops = 0;
      child.Elapsed = 0.0;
      // A child that never started has no start value to write back.
      if (child.Started && TargetAlive(child)) Write(child, 0.0);
    }
  }

  // False when the callback ended the sequence; the caller must then stop.
  bool RunSequenceUpdate(uint32_t index, uint32_t generation) {
    SequenceSlot& s = Sequences[index];
    if (s.OnUpdate) s.OnUpdate();
    return SequenceStillActive(index, generation);
  }

  // A sequence is about its items' targets: once one of them is gone, finishing it (and running
  // its OnComplete) would act on a half-destroyed group of objects.
  bool SequenceTargetsAlive(const SequenceSlot& s) const {
    if (!SequenceAlive(s)) return false;
    // Only children still in the sequence count: one killed alone no longer ties the sequence to
    // its target.
    for (const Item& item : s.Items)
      if (ItemTween(item) && !TargetAlive(Tweens[item.Tween])) return false;
    return true;
  }

  // One step of a sequence: check the targets, lay out on the first run, play the items up to the
  // new time, then handle the end of the lap. Each Evaluate or callback may end the sequence,
  // which stops the step there.
  void UpdateSequence(uint32_t index, double dt) {
    SequenceSlot& s = Sequences[index];
    const uint32_t generation = s.Generation;
    if (!SequenceTargetsAlive(s)) {
      EndSequence(index);
      return;
    }
    if (s.Paused) return;
    if (!s.Begun) {
      s.Begun = true;
      Layout(s);
    }
    s.Elapsed += dt;
    const double d = s.Duration;
    // The negation makes an empty sequence, of length 0, end its lap at once.
    const bool lapEnded = !(s.Elapsed < d);
    // At the end of a lap the items are played up to exactly d, so each one reaches its end value
    // before anything is rewound.
    if (!Evaluate(index, generation, lapEnded ? d : s.Elapsed)) return;
    if (!lapEnded) {
      RunSequenceUpdate(index, generation);
      return;
    }
    const bool lastLap = s.Loops >= 0 && s.CompletedLoops + 1 >= s.Loops;
    if (!lastLap) {
      ++s.CompletedLoops;
      s.Elapsed = d > 0.0 && std::isfinite(d) ? std::fmod(s.Elapsed - d, d) : 0.0;
      // With d = 2 and 2.3 s elapsed, the items are finished at 2, rewound, and played again up to
      // 0.3, all in one update. Rewinding first would lose the end values and the OnComplete calls
      // of the old lap.
      Rewind(s);
      if (!Evaluate(index, generation, s.Elapsed)) return;
      RunSequenceUpdate(index, generation);
      return;
    }
    s.Elapsed = d;
    s.CompletedLoops = s.Loops;
    if (!RunSequenceUpdate(index, generation)) return;
    // Ended before its callback, as in Complete. The reference still holds because Depth is above
    // 0 here.
    EndSequence(index);
    if (s.OnComplete) s.OnComplete();
  }

  // With `complete`, plays what is left of the current lap: Evaluate skips the items already done,
  // so their callbacks do not run again. Further laps are not played. If a target is gone, the
  // sequence and its children just end.
  void KillSequence(uint32_t index, bool complete) {
    SequenceSlot& s = Sequences[index];
    const uint32_t generation = s.Generation;
    if (complete && SequenceTargetsAlive(s)) {
      ++Depth;
      if (!s.Begun) {
        s.Begun = true;
        Layout(s);
      }
      // False means that a callback already ended the sequence, so there is nothing left to
      // complete.
      if (Evaluate(index, generation, s.Duration)) {
        s.Elapsed = s.Duration;
        if (s.Loops >= 0) s.CompletedLoops = s.Loops;
        if (RunSequenceUpdate(index, generation)) {
          EndSequence(index);
          if (s.OnComplete) s.OnComplete();
        }
      }
      --Depth;
    } else {
      EndSequence(index);
    }
    FlushReleases();
  }

  // ---- the pass ------------------------------------------------------------------------------

  void Advance(double scaled, double unscaled) {
    ++Depth;
    // Tweens started by callbacks of this pass sit beyond `count` and wait for the next pass.
    const size_t count = Active.size();
    for (size_t i = 0; i < count; ++i) {
      // A copy, as a callback that starts a tween can make Active reallocate.
      const Entry e = Active[i];
      if (e.Sequence) {
        const SequenceSlot& s = Sequences[e.Index];
        // The sequence may have been ended by a callback earlier in this same pass.
        if (s.Generation != e.Generation || s.State != SlotState::Active) continue;
        UpdateSequence(e.Index, s.Unscaled ? unscaled : scaled);
      } else {
        const TweenSlot& s = Tweens[e.Index];
        // Also passes over a tween that a callback has just appended to a sequence and that is
        // still in the list.
        if (s.Generation != e.Generation || s.State != SlotState::Active || s.Owner != kNoOwner)
          continue;
        UpdateTween(e.Index, s.Unscaled ? unscaled : scaled);
      }
    }
    --Depth;
    Compact();
    FlushReleases();
  }

  // Ends what was active at the call; tweens started by the callbacks of a completing kill lie
  // beyond `count` and live on. Depth is held over the whole loop, so the kills inside it recycle
  // no slots.
  void KillAll(bool complete) {
    ++Depth;
    const size_t count = Active.size();
    for (size_t i = 0; i < count; ++i) {
      const Entry e = Active[i];
      if (e.Sequence) {
        // Children are left to their sequence, which completes them in order or ends them with
        // itself.
        if (SequenceStillActive(e.Index, e.Generation)) KillSequence(e.Index, complete);
      } else if (StillActive(e.Index, e.Generation) && Tweens[e.Index].Owner == kNoOwner) {
        KillTween(e.Index, complete);
      }
    }
    --Depth;
    Compact();
    FlushReleases();
  }
};

// ---- TweenSystem ---------------------------------------------------------------------------

TweenSystem::TweenSystem(Scene& scene) : SceneSystem(scene), _impl(std::make_unique<Impl>(*this)) {
  _impl->BaseTweens = kDefaultTweenCapacity;
  _impl->BaseSequences = kDefaultSequenceCapacity;
  _impl->ApplyCapacity();
}

// Defined here because destroying the unique_ptr needs the complete Impl.
TweenSystem::~TweenSystem() = default;

void TweenSystem::SetCapacity(int tweens, int sequences) {
  // At least 1, because the Take methods raise a capacity by doubling and 0 would stay 0.
  _impl->BaseTweens = std::max(tweens, 1);
  _impl->BaseSequences = std::max(sequences, 1);
  _impl->ApplyCapacity();
}

void TweenSystem::Reserve(int tweens, int sequences) {
  constexpr int kMaxReserved = 1 << 24;
  // Adds to earlier reservations, so each object can ask for its own needs without knowing the
  // others. Negative requests count as 0.
  _impl->ReservedTweens = std::min(_impl->ReservedTweens + std::max(tweens, 0), kMaxReserved);
  _impl->ReservedSequences =
      std::min(_impl->ReservedSequences + std::max(sequences, 0), kMaxReserved);
  _impl->ApplyCapacity();
}

int TweenSystem::TweenCapacity() const {
  return _impl->TweenCapacity;
}
int TweenSystem::SequenceCapacity() const {
  return _impl->SequenceCapacity;
}
int TweenSystem::ActiveTweens() const {
  return _impl->ActiveTweens;
}
int TweenSystem::ActiveSequences() const {
  return _impl->ActiveSequences;
}

void TweenSystem::KillAll(bool complete) {
  _impl->KillAll(complete);
}

void TweenSystem::Advance(float scaledSeconds, float unscaledSeconds) {
  // An unusable frame time becomes 0. The pass still runs, so tweens with a duration of 0 complete
  // even then.
  _impl->Advance(static_cast<double>(SanitizeSeconds(scaledSeconds)),
                 static_cast<double>(SanitizeSeconds(unscaledSeconds)));
}

void TweenSystem::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::Tweens) return;
  // Both times go along, because each tween or sequence picks one through its Unscaled flag.
  const Time& time = GetScene().GetTime();
  Advance(time.DeltaTime(), time.UnscaledDeltaTime());
}

void TweenSystem::OnUnload() {
  // Without completing, so no values are written and no tween callbacks run during unload.
  _impl->KillAll(false);
  // The next load's objects reserve again what they need.
  _impl->ReservedTweens = 0;
  _impl->ReservedSequences = 0;
  _impl->ApplyCapacity();
}

// ---- creation ------------------------------------------------------------------------------

TweenHandle TweenSystem::CreateTransformTween(Kind kind, Transform& target, Vec3 to,
                                              float duration) {
  const uint32_t index = _impl->TakeTween();
  Impl::TweenSlot& s = _impl->Tweens[index];
  Impl::ResetSlot(s);
  s.kind = kind;
  s.To = to;
  s.Duration = SanitizeDuration(duration);
  s.transform = &target;
  // The token is shared, so it can still be asked after the object itself is gone.
  s.Life = target.GetGameObject().Life();
  return TweenHandle(this, index, s.Generation, false);
}

TweenHandle TweenSystem::CreatePath(Transform& target, std::span<const Vec3> points, float duration,
                                    PathSpace space) {
  // The end point passed as To is not what a path plays; Write takes its positions from Points.
  TweenHandle h = CreateTransformTween(Kind::Path, target,
                                       points.empty() ? Vec3{0.0f} : points.back(), duration);
  Impl::TweenSlot& s = _impl->Tweens[h._index];
  s.Space = space;
  // Copied, so the caller's points need not outlive this call.
  s.Points.assign(points.begin(), points.end());
  return h;
}

TweenHandle TweenSystem::CreateFloat(std::function<float()> getter,
                                     std::function<void(float)> setter, float from, float to,
                                     float duration) {
  const uint32_t index = _impl->TakeTween();
  Impl::TweenSlot& s = _impl->Tweens[index];
  Impl::ResetSlot(s);
  s.kind = Kind::Float;
  // Noted before the move, after which the state of `getter` is unspecified.
  s.HasGetter = static_cast<bool>(getter);
  s.Getter = std::move(getter);
  s.Setter = std::move(setter);
  s.From = Vec3{from, 0.0f, 0.0f};
  s.To = Vec3{to, 0.0f, 0.0f};
  s.Duration = SanitizeDuration(duration);
  return TweenHandle(this, index, s.Generation, false);
}

// Only the plain settings are reset here; Life and the callbacks were emptied when the slot was
// last released.
TweenHandle TweenSystem::CreateSequence() {
  const uint32_t index = _impl->TakeSequence();
  Impl::SequenceSlot& s = _impl->Sequences[index];
  s.Unscaled = false;
  s.Paused = false;
  s.Begun = false;
  s.Linked = false;
  s.Loops = 1;
  s.CompletedLoops = 0;
  s.Duration = 0.0;
  s.Elapsed = 0.0;
  s.Items.clear();
  return TweenHandle(this, index, s.Generation, true);
}

// ---- handle operations ---------------------------------------------------------------------

bool TweenSystem::IsActive(const TweenHandle& h) const {
  return h._sequence ? _impl->FindSequence(h) != nullptr : _impl->Find(h) != nullptr;
}

bool TweenSystem::IsPlaying(const TweenHandle& h) const {
  if (h._sequence) {
    const Impl::SequenceSlot* s = _impl->FindSequence(h);
    return s && !s->Paused;
  }
  const Impl::TweenSlot* s = _impl->Find(h);
  if (!s) return false;
  // A child's own pause flag is ignored: what counts is whether its sequence is active and
  // running.
  if (s->Owner == kNoOwner) return !s->Paused;
  const Impl::SequenceSlot& owner = _impl->Sequences[s->Owner];
  return owner.State == SlotState::Active && !owner.Paused;
}

float TweenSystem::Duration(const TweenHandle& h) const {
  if (Impl::SequenceSlot* s = _impl->FindSequence(h)) {
    // Until the sequence begins, items may still be added, so the length is worked out anew at
    // each call.
    if (!s->Begun) _impl->Layout(*s);
    return static_cast<float>(s->Duration);
  }
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? s->Duration : 0.0f;
}

float TweenSystem::Elapsed(const TweenHandle& h) const {
  if (const Impl::SequenceSlot* s = _impl->FindSequence(h)) return static_cast<float>(s->Elapsed);
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? static_cast<float>(s->Elapsed) : 0.0f;
}

int TweenSystem::CompletedLoops(const TweenHandle& h) const {
  if (const Impl::SequenceSlot* s = _impl->FindSequence(h)) return s->CompletedLoops;
  const Impl::TweenSlot* s = _impl->Find(h);
  return s ? s->CompletedLoops : 0;
}

void TweenSystem::Kill(const TweenHandle& h, bool complete) {
  if (_impl->FindSequence(h)) {
    _impl->KillSequence(h._index, complete);
  } else if (Impl::TweenSlot* s = _impl->Find(h)) {
    // A sequence's item completes as part of its sequence; alone it is only taken out.
    _impl->KillTween(h._index, complete && s->Owner == kNoOwner);
  }
}

void TweenSystem::SetPaused(const TweenHandle& h, bool paused) {
  // At most one of the two lookups succeeds, as each accepts only handles of its own kind.
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->Paused = paused;
  if (Impl::TweenSlot* s = _impl->Find(h)) s->Paused = paused;
}

void TweenSystem::SetEase(const TweenHandle& h, Ease ease) {
  // A sequence's handle finds nothing here, so its ease request is dropped without a log entry.
  if (Impl::TweenSlot* s = _impl->Find(h)) s->ease = ease;
}

void TweenSystem::SetLoops(const TweenHandle& h, int loops) {
  // -1 stays endless; 0 and -5 both become 1.
  const int laps = loops == -1 ? -1 : std::max(loops, 1);
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->Loops = laps;
  if (Impl::TweenSlot* s = _impl->Find(h)) {
    if (laps == -1 && s->Owner != kNoOwner) {
      Log::Warning("endless loops refused for a tween inside a sequence; it plays once");
      s->Loops = 1;
      return;
    }
    s->Loops = laps;
  }
}

void TweenSystem::SetUnscaled(const TweenHandle& h, bool unscaled) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) q->Unscaled = unscaled;
  if (Impl::TweenSlot* s = _impl->Find(h)) s->Unscaled = unscaled;
}

// There is one callback per tween or sequence: a later one replaces the earlier, and an empty
// function removes it.
void TweenSystem::SetOnComplete(const TweenHandle& h, std::function<void()> callback) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h))
    q->OnComplete = std::move(callback);
  else if (Impl::TweenSlot* s = _impl->Find(h))
    s->OnComplete = std::move(callback);
}

void TweenSystem::SetOnUpdate(const TweenHandle& h, std::function<void()> callback) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h))
    q->OnUpdate = std::move(callback);
  else if (Impl::TweenSlot* s = _impl->Find(h))
    s->OnUpdate = std::move(callback);
}

void TweenSystem::SetLink(const TweenHandle& h, const GameObject& object) {
  if (Impl::SequenceSlot* q = _impl->FindSequence(h)) {
    q->Life = object.Life();
    q->Linked = true;
  } else if (Impl::TweenSlot* s = _impl->Find(h)) {
    // Kept apart from Life, so linking a transform tween adds a second object to watch and does
    // not replace its target.
    s->Link = object.Life();
  }
}

void TweenSystem::Append(const TweenHandle& sequence, const TweenHandle& tween) {
  Impl::SequenceSlot* q = _impl->FindSequence(sequence);
  if (!q) {
    Log::Warning("Append on a handle that is not a running sequence; ignored");
    return;
  }
  if (q->Begun) {
    Log::Warning("Append after the sequence began to play; ignored");
    return;
  }
  Impl::TweenSlot* s = _impl->Find(tween);
  // Find returns null for a sequence's handle, which is how nesting is refused. A refused tween is
  // left unchanged and goes on playing by itself.
  if (!s || s->Started || s->Owner != kNoOwner) {
    Log::Warning("Append of a tween that ended, began to play or belongs to a sequence; ignored");
    return;
  }
  if (s->Loops == -1) {
    Log::Warning("endless loops refused for a tween inside a sequence; it plays once");
    s->Loops = 1;
  }
  // From here on the pass skips the tween; its entry in Active is dropped at the next Compact.
  s->Owner = sequence._index;
  Impl::Item item;
  item.Tween = tween._index;
  item.Generation = tween._generation;
  q->Items.push_back(item);
}

void TweenSystem::AddInterval(const TweenHandle& sequence, float seconds, bool prepend) {
  Impl::SequenceSlot* q = _impl->FindSequence(sequence);
  if (!q) {
    Log::Warning("interval on a handle that is not a running sequence; ignored");
    return;
  }
  if (q->Begun) {
    Log::Warning("interval added after the sequence began to play; ignored");
    return;
  }
  // Left without a tween, which marks it as an interval.
  Impl::Item item;
  item.Seconds = static_cast<double>(SanitizeDuration(seconds));
  q->Items.push_back(item);
  // Moves the new last item to the front and keeps the order of the others: A, B, wait becomes
  // wait, A, B.
  if (prepend) std::rotate(q->Items.begin(), q->Items.end() - 1, q->Items.end());
}

}  // namespace Engine
