#pragma once
// A stable sort for the short lists the frame sorts (a maze's racers, the banners on screen, the
// walls round a fleeing bot): no heap buffer, unlike std::stable_sort, which asks for one on
// every call. Quadratic, so for lists of tens of items, not thousands.
#include <iterator>
#include <utility>

namespace Engine {

// Orders [first, last) by `less` (a strict weak order); items that compare equal keep their
// order.
template <typename It, typename Less>
void InsertionSort(It first, It last, Less less) {
  if (first == last) return;
  for (It i = std::next(first); i != last; ++i) {
    auto moving = std::move(*i);
    It j = i;
    for (; j != first && less(moving, *std::prev(j)); --j) *j = std::move(*std::prev(j));
    *j = std::move(moving);
  }
}

}  // namespace Engine
