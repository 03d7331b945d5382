#pragma once
// How a finishing place is written wherever the game shows it: the banner over a racer and the
// result on the finish panel.
#include <string_view>

namespace General {

// "1st".."4th" for places 1..4; empty for any other number.
constexpr std::string_view PlaceLabel(int place) {
  switch (place) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    case 4:
      return "4th";
    default:
      return {};
  }
}

}  // namespace General
