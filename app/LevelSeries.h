#pragma once
// Several levels played in a row in one session, the way a player goes on: each level is run
// headless to its end, then the level controller's Next() (what the finish panel's NEXT button
// calls) reloads the scene, which builds the level the stored number now names.
#include <functional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessRun.h"

namespace App {

struct LevelSeriesResult {
  std::vector<HeadlessResult> Levels;  // one per level played, in order

  // False when any level's progress could not be stored.
  bool AllStored() const;
  // {"levels": [ ...each level's report... ]}
  std::string ToJson() const;
};

class LevelSeries {
 public:
  // Plays `count` levels [Limits: >= 1], each bounded by `settings.maxFrames`. A level that ends
  // unfinished is moved past the same way, so it is played again from the same stored number.
  // `afterLevel` runs once per level, as soon as its result is known.
  static LevelSeriesResult Run(GameSession& session, const HeadlessRun::Settings& settings,
                               int count,
                               const std::function<void(const HeadlessResult&)>& afterLevel = {});
};

}  // namespace App
