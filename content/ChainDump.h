#pragma once
// A plain-text account of the course one level number builds: the maze templates with their
// positions and portal costs, the monster templates with their points, the finish and the
// participants' start points. The same number and content always give the same text.
#include <string>

#include "content/GameContent.h"

namespace Content {

class ChainDump {
 public:
  // Builds the level's scene headless (nothing is read from or written to the settings store).
  static std::string Dump(const GameContent& content, int levelNumber);
};

}  // namespace Content
