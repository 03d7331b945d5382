#pragma once
#include <cstdint>

namespace General {

// The value indexes per-team data (colour sets, portals' open effects), so it must stay dense.
enum class Team : int32_t {
  PlayerTeam = 0,
  Team2 = 1,
  Team3 = 2,
  Team4 = 3,
};

inline constexpr int kTeamCount = 4;

inline constexpr int TeamIndex(Team team) {
  return static_cast<int>(team);
}

}  // namespace General
