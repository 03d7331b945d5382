#pragma once
// A maze template drawn as text, one character per square cell of the floor. The first map line
// is the far end of the maze (+z), the last the near end; columns run along +x. The maze origin
// is the centre of the map.
//
//   #  wall                      .  floor
//   *  crystal point             r  respawn point (also a start point in the first maze)
//   M  the single monster point  m  one of the two monster points (exactly two)
//   ~  edge of a monster's area (floor with an edge collider on the edge layer)
//   A B C D  portal of the player, team 2, team 3, team 4
//   a b c d  pay point of that portal (the lower case of its letter)
// Lines starting with "//" are notes for designers and are skipped.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentReport.h"
#include "engine/Math/Vec.h"

namespace Content {

class MazeMap {
 public:
  struct Box {
    Engine::Vec3 Center;  // local, metres
    Engine::Vec3 Size;    // full extents, metres
  };
  struct PortalCells {
    Engine::Vec3 Portal;
    Engine::Vec3 PayPoint;
  };
  struct Cell {
    int Column = 0;
    int Row = 0;
  };

  // Parses and checks the map; every fault goes to `report` under `file`. Returns false on error.
  static bool Parse(std::string_view text, const std::string& file, float cellSize, float maxDepth,
                    ContentReport& report, MazeMap& out);

  static char PortalLetter(int team) { return "ABCD"[team]; }
  static char PayLetter(int team) { return "abcd"[team]; }

  int Width() const { return _width; }
  int Height() const { return _height; }
  float CellSize() const { return _cellSize; }
  float Depth() const { return float(_height) * _cellSize; }
  char At(int column, int row) const { return _rows[size_t(row)][size_t(column)]; }
  Engine::Vec3 CellCenter(int column, int row) const;

  const std::vector<Engine::Vec3>& CrystalPoints() const { return _crystalPoints; }
  const std::vector<Engine::Vec3>& RespawnPoints() const { return _respawnPoints; }
  Engine::Vec3 MonsterPoint() const { return _monsterPoint; }
  const std::array<Engine::Vec3, 2>& MonsterPairPoints() const { return _monsterPairPoints; }
  const std::array<std::optional<PortalCells>, 4>& Portals() const { return _portals; }
  // Wall cells merged into boxes along rows, `height` tall, standing on the floor.
  std::vector<Box> WallBoxes(float height) const;
  std::vector<Box> EdgeBoxes(float height) const;

 private:
  std::vector<Box> RowBoxes(char kind, float height) const;

  int _width = 0;
  int _height = 0;
  float _cellSize = 2.0f;
  std::vector<std::string> _rows;
  std::vector<Engine::Vec3> _crystalPoints;
  std::vector<Engine::Vec3> _respawnPoints;
  Engine::Vec3 _monsterPoint{0.0f};
  std::array<Engine::Vec3, 2> _monsterPairPoints{};
  std::array<std::optional<PortalCells>, 4> _portals{};
};

}  // namespace Content
