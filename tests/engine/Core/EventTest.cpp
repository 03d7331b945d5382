/*
 * These tests pin down how an event calls its subscribers: in subscription order, as often as they
 * subscribed, and from a list that changes made during a raise do not affect until the next one. A
 * small listener writes its name and the raised value to a shared log, so call order can be
 * compared as text. Member callbacks are removed by object and method, free callables by the token
 * returned on subscribing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Core/Event.h"

namespace {

// Event is needed only by the callbacks that change subscriptions, and Victim only by the two that
// act on another listener. Both stay null otherwise, so those callbacks must not be used without
// setting them.
struct Listener {
  std::vector<std::string>* Log;
  std::string Name;
  Engine::Event<int>* Event = nullptr;
  Listener* Victim = nullptr;

  void OnValue(int v) { Log->push_back(Name + ":" + std::to_string(v)); }
  void OnValueUnsubscribeSelf(int v) {
    Log->push_back(Name + ":" + std::to_string(v));
    // Removes the subscription whose callback is running at this moment, so the event must cope
    // with its list changing under the call.
    Event->Unsubscribe(this, &Listener::OnValueUnsubscribeSelf);
  }
  void OnValueUnsubscribeVictim(int v) {
    Log->push_back(Name + ":" + std::to_string(v));
    Event->Unsubscribe(Victim, &Listener::OnValue);
  }
  void OnValueSubscribeVictim(int v) {
    Log->push_back(Name + ":" + std::to_string(v));
    Event->Subscribe(Victim, &Listener::OnValue);
  }
};

TEST(Event, RaisingEmptyDoesNothing) {
  Engine::Event<int> e;
  e.Raise(3);
  EXPECT_TRUE(e.Empty());
}

TEST(Event, RunsInSubscriptionOrderAndTwiceWhenSubscribedTwice) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Engine::Event<int> e;
  e.Subscribe(&a, &Listener::OnValue);
  e.Subscribe(&b, &Listener::OnValue);
  e.Subscribe(&a, &Listener::OnValue);
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:1"}));

  log.clear();
  // The log below has a before b, so the later of the two subscriptions of a was removed and the
  // earlier one kept its place.
  e.Unsubscribe(&a, &Listener::OnValue);  // removes one of the two
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));
}

TEST(Event, IdentifiesCallbacksByObjectAndMethod) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Engine::Event<int> e;
  e.Subscribe(&a, &Listener::OnValue);
  e.Unsubscribe(&b, &Listener::OnValue);                 // other object: no effect
  e.Unsubscribe(&a, &Listener::OnValueUnsubscribeSelf);  // other method: no effect
  e.Raise(5);
  EXPECT_EQ(log, (std::vector<std::string>{"a:5"}));
}

TEST(Event, ChangesDuringARaiseApplyFromTheNextRaise) {
  // First is the callback of the listener that changes the list; the two logs are what the first
  // and second raise must produce.
  struct Case {
    const char* Name;
    void (Listener::*First)(int);
    std::vector<std::string> FirstRaise;
    std::vector<std::string> SecondRaise;
  };
  const Case cases[] = {
      // The victim was unsubscribed during the raise but still runs in it.
      {"unsubscribe other", &Listener::OnValueUnsubscribeVictim, {"x:1", "v:1"}, {"x:2"}},
      // A subscription added during the raise runs only from the next one.
      {"subscribe other", &Listener::OnValueSubscribeVictim, {"x:1", "v:1"}, {"x:2", "v:2", "v:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> log;
    Engine::Event<int> e;
    Listener victim{&log, "v"};
    Listener x{&log, "x", &e, &victim};
    // Must be subscribed before the victim, so that its change happens while the victim's turn is
    // still to come.
    e.Subscribe(&x, c.First);
    e.Subscribe(&victim, &Listener::OnValue);
    e.Raise(1);
    EXPECT_EQ(log, c.FirstRaise);
    log.clear();
    // In the subscribe case x adds the victim once more here too, but that third subscription does
    // not run yet: the log has the original and the one added in the first raise.
    e.Raise(2);
    EXPECT_EQ(log, c.SecondRaise);
  }
}

TEST(Event, SelfUnsubscribeIsOneShot) {
  std::vector<std::string> log;
  Engine::Event<int> e;
  Listener a{&log, "a", &e};
  e.Subscribe(&a, &Listener::OnValueUnsubscribeSelf);
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
  EXPECT_TRUE(e.Empty());
}

TEST(Event, FreeCallablesUseTokens) {
  int total = 0;
  Engine::Event<int> e;
  // Two lambdas cannot be compared as an object and method can, so the token is the handle for
  // removal. The first raise adds 1 + 10 and the second, without the first callable, adds 10,
  // which makes 21.
  const auto t1 = e.SubscribeFn([&](int v) { total += v; });
  e.SubscribeFn([&](int v) { total += 10 * v; });
  e.Raise(1);
  e.UnsubscribeFn(t1);
  e.Raise(1);
  EXPECT_EQ(total, 21);
}

}  // namespace
