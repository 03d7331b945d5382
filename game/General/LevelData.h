#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "game/General/PortalData.h"

namespace General {

// One level configuration. PortalDatas is meant to hold exactly MazeCount entries; the content
// loader refuses files where it holds fewer.
class LevelData {
 public:
  LevelData() = default;
  LevelData(float botCrystalDetectRadius, float botSpeed, int32_t mazeCount,
            std::vector<PortalData> portalDatas)
      : _botCrystalDetectRadius(botCrystalDetectRadius),
        _botSpeed(botSpeed),
        _mazeCount(mazeCount),
        _portalDatas(std::move(portalDatas)) {}

  float BotCrystalDetectRadius() const { return _botCrystalDetectRadius; }
  float BotSpeed() const { return _botSpeed; }
  int32_t MazeCount() const { return _mazeCount; }
  const std::vector<PortalData>& PortalDatas() const { return _portalDatas; }

 private:
  float _botCrystalDetectRadius = 15.0f;
  float _botSpeed = 6.0f;
  int32_t _mazeCount = 1;
  std::vector<PortalData> _portalDatas;
};

}  // namespace General
