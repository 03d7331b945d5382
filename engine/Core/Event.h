#pragma once
// Multicast event. Callbacks run in subscription order over a snapshot of the list taken when the
// raise begins: a callback that subscribes or unsubscribes (itself or others) during a raise
// changes the list for the next raise only, so a callback removed during a raise still runs in
// that raise. Subscribing the same callback twice makes it run twice; Unsubscribe removes one
// subscription (the latest) of it. Raising an empty event does nothing.
//
// A callback is identified by its object and member function:
//   _level->Begun.Subscribe(this, &StartGameController::OnLevelBegun);
//   _level->Begun.Unsubscribe(this, &StartGameController::OnLevelBegun);
// Free callables get a token instead (SubscribeFn / UnsubscribeFn).
//
// Raising allocates nothing unless the list is changed during the raise: then the change copies
// the list once, into a spare list made with the first subscription (a new one only when a raise
// still holds the spare). Main thread only.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace Engine {

template <typename... Args>
class Event {
 public:
  using Token = uint64_t;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <typename T>
  void Subscribe(T* object, void (T::*method)(Args...)) {
    Entry e;
    e.Object = object;
    StoreMethod(e, method);
    e.Invoke = [](const Entry& self, Args... args) {
      void (T::*m)(Args...);
      std::memcpy(&m, self.Method, sizeof(m));
      (static_cast<T*>(self.Object)->*m)(args...);
    };
    Mutable().push_back(std::move(e));
    MatchSpare();
  }

  template <typename T>
  void Unsubscribe(T* object, void (T::*method)(Args...)) {
    Entry probe;
    probe.Object = object;
    StoreMethod(probe, method);
    RemoveLast(probe);
  }

  Token SubscribeFn(std::function<void(Args...)> fn) {
    Entry e;
    e.token = ++_nextToken;
    e.Fn = std::make_shared<std::function<void(Args...)>>(std::move(fn));
    e.Invoke = [](const Entry& self, Args... args) { (*self.Fn)(args...); };
    Mutable().push_back(std::move(e));
    MatchSpare();
    return e.token;
  }

  void UnsubscribeFn(Token token) {
    Entry probe;
    probe.token = token;
    RemoveLast(probe);
  }

  void Raise(Args... args) const {
    if (!_list || _list->empty()) return;
    // Holding a reference keeps this snapshot alive even if a callback changes the list.
    const std::shared_ptr<const std::vector<Entry>> snapshot = _list;
    for (const Entry& e : *snapshot) e.Invoke(e, args...);
  }
  void operator()(Args... args) const { Raise(args...); }

  // Makes the lists now, with their room, for an event whose first subscriber comes in play.
  void Prepare() {
    if (!_list) Mutable();
  }
  // The same, with room for at least `room` subscribers in both lists (an event that gathers
  // more than a handful in play, such as one every racer may watch several times over).
  void Prepare(size_t room) {
    Prepare();
    if (_list.use_count() == 1 && _list->capacity() < room) _list->reserve(room);
    MatchSpare();
  }

  size_t Count() const { return _list ? _list->size() : 0; }
  bool Empty() const { return Count() == 0; }
  void Clear() {
    _list.reset();
    _spare.reset();
  }

  template <typename T>
  bool IsSubscribed(T* object, void (T::*method)(Args...)) const {
    if (!_list) return false;
    Entry probe;
    probe.Object = object;
    StoreMethod(probe, method);
    for (const Entry& e : *_list)
      if (Same(e, probe)) return true;
    return false;
  }

 private:
  static constexpr size_t kMethodBytes = 2 * sizeof(void*);
  static constexpr size_t kInitialCapacity = 8;

  struct Entry {
    void* Object = nullptr;
    alignas(void*) unsigned char Method[kMethodBytes] = {};
    Token token = 0;
    std::shared_ptr<std::function<void(Args...)>> Fn;
    void (*Invoke)(const Entry&, Args...) = nullptr;
  };

  template <typename M>
  static void StoreMethod(Entry& e, M method) {
    static_assert(sizeof(M) <= kMethodBytes, "member function pointer too large");
    std::memcpy(e.Method, &method, sizeof(M));
  }

  static bool Same(const Entry& a, const Entry& b) {
    return a.Object == b.Object && a.token == b.token &&
           std::memcmp(a.Method, b.Method, kMethodBytes) == 0;
  }

  // Copy-on-write: a raise in progress holds the old list, so it is copied before changing. The
  // copy goes into the list that the last such change left behind once no raise holds it any
  // more, so an event changed during its raises (a handler that unsubscribes itself) settles on
  // two lists and allocates nothing after that.
  // The first subscription makes both lists, with room to spare, so that subscribing and the
  // first change during a raise later in play find their storage ready.
  std::vector<Entry>& Mutable() {
    if (!_list) {
      _list = std::make_shared<std::vector<Entry>>();
      _list->reserve(kInitialCapacity);
      _spare = std::make_shared<std::vector<Entry>>();
      _spare->reserve(kInitialCapacity);
    } else if (_list.use_count() > 1) {
      if (_spare && _spare.use_count() == 1) {
        *_spare = *_list;
      } else {
        _spare = std::make_shared<std::vector<Entry>>(*_list);
      }
      std::swap(_list, _spare);
    }
    return *_list;
  }

  // A list that outgrew its room gives the spare the same room while no raise holds it.
  void MatchSpare() {
    if (_spare && _spare.use_count() == 1 && _spare->capacity() < _list->capacity())
      _spare->reserve(_list->capacity());
  }

  void RemoveLast(const Entry& probe) {
    if (!_list) return;
    for (size_t i = _list->size(); i-- > 0;) {
      if (Same((*_list)[i], probe)) {
        std::vector<Entry>& list = Mutable();
        list.erase(list.begin() + std::ptrdiff_t(i));
        return;
      }
    }
  }

  std::shared_ptr<std::vector<Entry>> _list;
  std::shared_ptr<std::vector<Entry>> _spare;  // the list a raise held when the last copy was made
  Token _nextToken = 0;
};

}  // namespace Engine
