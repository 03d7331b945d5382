#pragma once
// One analytics event as the sinks receive it. Texts are free text from the game (level ids,
// reasons, skins): sinks must escape them, never splice them raw into a format.
#include <string>

namespace Engine {

enum class AnalyticsEventKind { LevelStart, LevelFinished };

// Values are the ones the report format uses.
enum class LevelResult : int { Win = 0, Lose = 1, ManualRestart = 2 };

struct AnalyticsEvent {
  AnalyticsEventKind Kind = AnalyticsEventKind::LevelStart;
  std::string LevelId;
  // Level start only.
  bool MeasureFrameRate = false;
  std::string Skin;
  // Level finished only.
  LevelResult Result = LevelResult::Win;
  std::string Reason;
  std::string Enemy;
  // Both.
  std::string GameType;

  bool operator==(const AnalyticsEvent&) const = default;
};

const char* ToString(AnalyticsEventKind kind);

}  // namespace Engine
