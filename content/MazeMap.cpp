/*
 * Turns the text drawing of a maze into cells, points in metres and merged boxes. Parse runs in
 * stages: it collects the rows, checks their size, sorts the cells by character, checks the counts
 * and pairs, then flood-fills each monster's area. Faults are gathered in the shared report so
 * that one run shows many of them, but a stage that later ones index into ends the parse when it
 * fails. CellCenter and At read the size, cell size and rows, so Parse sets those before using
 * either. The box methods work from the stored rows afterwards.
 */
#include "content/MazeMap.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "content/ContentLimits.h"

namespace Content {

namespace {

// Both numbers are the ones an editor shows, counted from 1, so callers pass the zero-based column
// plus one.
std::string Where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool IsPortal(char c) {
  return c >= 'A' && c <= 'D';
}
bool IsPay(char c) {
  return c >= 'a' && c <= 'd';
}
bool IsKnown(char c) {
  return c == '#' || c == '.' || c == '*' || c == 'r' || c == 'M' || c == 'm' || c == '~' ||
         IsPortal(c) || IsPay(c);
}

}  // namespace

// Puts the middle of the map at the origin, so cell centres lie symmetrically around zero. With 5
// columns of 2 m, column 0 is at x = (0 - 2) * 2 = -4 and column 4 at +4. Rows are subtracted
// instead, because the first line is the far end: row 0 of 5 is at z = +4.
Engine::Vec3 MazeMap::CellCenter(int column, int row) const {
  const float x = (float(column) - float(_width - 1) * 0.5f) * _cellSize;
  const float z = (float(_height - 1) * 0.5f - float(row)) * _cellSize;
  return {x, 0.0f, z};
}

bool MazeMap::Parse(std::string_view text, const std::string& file, float cellSize, float maxDepth,
                    ContentReport& report, MazeMap& out) {
  out = MazeMap{};
  out._cellSize = cellSize;
  // The report may already hold errors from earlier work, so success is judged by whether the
  // count grew during this call.
  const size_t errorsBefore = report.Errors().size();

  // Map rows with the file line each came from, so every message points at the real line.
  std::vector<int> lineOf;
  {
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      // Counted before any line is skipped, so notes and blank lines still advance the number.
      ++number;
      // Files with Windows line endings leave a '\r' after getline; kept, it would count as one
      // more cell in the row.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("//", 0) == 0) continue;
      if (line.find_first_not_of(" \t") == std::string::npos) {
        if (!out._rows.empty()) lineOf.push_back(-number);  // a gap inside the map
        continue;
      }
      if (!lineOf.empty() && lineOf.back() < 0) {
        report.Error(file, "line " + std::to_string(-lineOf.back()),
                     "blank line inside the map; the map must be one block of lines");
        lineOf.pop_back();
      }
      out._rows.push_back(line);
      lineOf.push_back(number);
    }
    while (!lineOf.empty() && lineOf.back() < 0) lineOf.pop_back();
  }
  if (out._rows.empty()) {
    report.Error(file, "", "the map is empty");
    return false;
  }
  // Size first: past the bounds nothing else is worth reading, cell by cell.
  size_t widest = 0;
  for (const std::string& row : out._rows) widest = std::max(widest, row.size());
  if (out._rows.size() > size_t(Limits::kMapRows) || widest > size_t(Limits::kMapColumns)) {
    report.Error(file, "",
                 "the map is " + std::to_string(out._rows.size()) + " lines of up to " +
                     std::to_string(widest) + " cells; at most " +
                     std::to_string(Limits::kMapRows) + " lines of " +
                     std::to_string(Limits::kMapColumns) + " cells are allowed");
    // The size is not stored yet, so with the rows cleared the rejected map is left empty.
    out._rows.clear();
    return false;
  }
  out._height = int(out._rows.size());
  out._width = int(out._rows[0].size());
  for (size_t r = 0; r < out._rows.size(); ++r) {
    if (int(out._rows[r].size()) != out._width) {
      report.Error(file, "line " + std::to_string(lineOf[r]),
                   "has " + std::to_string(out._rows[r].size()) +
                       " cells, the first map line has " + std::to_string(out._width));
    }
  }
  // Everything below depends on this return: each row is now exactly _width cells long, so At
  // stays in bounds, and no gap was found, so lineOf[r] is the file line of row r.
  if (report.Errors().size() != errorsBefore) return false;
  // Three by three is the smallest map that has a cell inside its outer ring.
  if (out._width < 3 || out._height < 3) {
    report.Error(file, "", "the map must be at least 3 by 3 cells");
    return false;
  }
  // Too wide or too deep is reported without returning, since the cells can still be read and
  // their faults shown in the same run.
  if (float(out._width) * cellSize > Limits::kMapWidthMetres) {
    std::ostringstream m;
    m << "the map is " << out._width << " cells of " << cellSize
      << " m = " << float(out._width) * cellSize << " m wide along x, more than the "
      << Limits::kMapWidthMetres << " m a maze may take";
    report.Error(file, "", m.str());
  }
  if (out.Depth() > maxDepth) {
    std::ostringstream m;
    m << "the map is " << out._height << " lines of " << cellSize << " m = " << out.Depth()
      << " m deep along z, more than the " << maxDepth << " m a maze may take";
    report.Error(file, "", m.str());
  }

  int monsters = 0;
  std::vector<Cell> pairCells;
  std::vector<Cell> monsterCells;
  std::array<std::vector<Cell>, 4> portalCells;
  std::array<std::vector<Cell>, 4> payCells;
  int edges = 0;
  // A map of the wrong kind of text says so in a few lines, not one per cell.
  constexpr int kShownUnknown = 20;
  int unknown = 0;
  for (int r = 0; r < out._height; ++r) {
    for (int c = 0; c < out._width; ++c) {
      const char ch = out.At(c, r);
      // True for the outer ring, which must be solid wall.
      const bool border = r == 0 || c == 0 || r == out._height - 1 || c == out._width - 1;
      if (!IsKnown(ch)) {
        if (++unknown <= kShownUnknown) {
          const unsigned char u = static_cast<unsigned char>(ch);
          // A byte outside printable ASCII is shown in hex, so 0xC3 appears as \xc3. The unsigned
          // copy matters: a negative char would index outside the digit string. A UTF-8 character
          // of several bytes counts as several cells.
          const std::string shown =
              u >= 0x20 && u < 0x7f
                  ? std::string(1, ch)
                  : "\\x" + std::string(1, "0123456789abcdef"[u >> 4]) + "0123456789abcdef"[u & 15];
          report.Error(file, Where(lineOf[size_t(r)], c + 1),
                       "unknown cell '" + shown + "'; see the legend in docs/content.md");
        }
        continue;
      }
      // Comes after the unknown check, so a bad cell on the ring gets one message. Skipping the
      // rest keeps ring cells out of the lists, so an 'M' there also leaves the monster count
      // short.
      if (border && ch != '#') {
        report.Error(file, Where(lineOf[size_t(r)], c + 1),
                     std::string("the outer ring of the map must be wall '#', found '") + ch + "'");
        continue;
      }
      const Engine::Vec3 p = out.CellCenter(c, r);
      switch (ch) {
        case '*':
          out._crystalPoints.push_back(p);
          break;
        case 'r':
          out._respawnPoints.push_back(p);
          break;
        case 'M':
          ++monsters;
          // A second 'M' overwrites the first; the count check below then rejects the map.
          out._monsterPoint = p;
          monsterCells.push_back({c, r});
          break;
        case 'm':
          pairCells.push_back({c, r});
          monsterCells.push_back({c, r});
          break;
        case '~':
          ++edges;
          break;
        default:
          // The letter gives the team index: 'C' - 'A' = 2, and 'c' gives the same 2 for its pay
          // point. Walls and plain floor also arrive here and add nothing.
          if (IsPortal(ch)) portalCells[size_t(ch - 'A')].push_back({c, r});
          if (IsPay(ch)) payCells[size_t(ch - 'a')].push_back({c, r});
          break;
      }
    }
  }

  if (out._crystalPoints.size() > size_t(Limits::kMapCrystalPoints))
    report.Error(file, "",
                 "has " + std::to_string(out._crystalPoints.size()) +
                     " crystal points '*', at most " + std::to_string(Limits::kMapCrystalPoints) +
                     " are allowed");
  if (unknown > kShownUnknown)
    report.Error(file, "", std::to_string(unknown - kShownUnknown) + " more unknown cells");
  if (monsters != 1)
    report.Error(file, "",
                 "needs exactly one single-monster point 'M', found " + std::to_string(monsters));
  if (pairCells.size() != 2)
    report.Error(
        file, "",
        "needs exactly two two-monster points 'm', found " + std::to_string(pairCells.size()));
  // Capped at two because the target array has two slots, while the map may have drawn more.
  for (size_t i = 0; i < pairCells.size() && i < 2; ++i)
    out._monsterPairPoints[i] = out.CellCenter(pairCells[i].Column, pairCells[i].Row);
  if (edges == 0) report.Error(file, "", "has no edge cells '~' around the monsters' area");

  for (int team = 0; team < 4; ++team) {
    const auto& portals = portalCells[size_t(team)];
    const auto& pays = payCells[size_t(team)];
    const std::string letter(1, PortalLetter(team));
    const std::string pay(1, PayLetter(team));
    if (portals.size() > 1) {
      report.Error(file, Where(lineOf[size_t(portals[1].Row)], portals[1].Column + 1),
                   "a second portal '" + letter + "'; a maze has one portal per team");
      continue;
    }
    // Passes only for none of both or one of each. One 'A' without an 'a' is an error here.
    if (portals.size() != pays.size() || pays.size() > 1) {
      report.Error(file, "",
                   "portal '" + letter + "' appears " + std::to_string(portals.size()) +
                       " time(s) but its pay point '" + pay + "' " + std::to_string(pays.size()) +
                       " time(s); each portal needs exactly one pay point");
      continue;
    }
    // A team without a portal is allowed; its optional stays empty.
    if (portals.empty()) continue;
    const Cell a = portals[0];
    const Cell b = pays[0];
    // Columns and rows are limited separately, so diagonals count: from a portal at (5, 5), a pay
    // point at (7, 3) is accepted and one at (8, 5) is not.
    if (std::abs(a.Column - b.Column) > 2 || std::abs(a.Row - b.Row) > 2) {
      report.Error(
          file, Where(lineOf[size_t(b.Row)], b.Column + 1),
          "pay point '" + pay + "' must lie within 2 cells of its portal '" + letter + "'");
      continue;
    }
    out._portals[size_t(team)] =
        PortalCells{out.CellCenter(a.Column, a.Row), out.CellCenter(b.Column, b.Row)};
  }

  // A monster returns to its centre when it touches an edge; an area that leaks onto respawn
  // points or portals would have monsters camping where participants land or leave.
  if (report.Errors().size() == errorsBefore) {
    for (const Cell start : monsterCells) {
      // Each monster point gets a fresh fill, so every leaking area is reported at its own start.
      // Cells are flattened as row * width + column: row 2, column 3 of a 10-wide map is 23.
      std::vector<char> seen(size_t(out._width * out._height), 0);
      std::vector<Cell> open{start};
      seen[size_t(start.Row * out._width + start.Column)] = 1;
      bool reported = false;
      while (!open.empty() && !reported) {
        const Cell cell = open.back();
        open.pop_back();
        const char ch = out.At(cell.Column, cell.Row);
        if (ch == 'r' || IsPortal(ch) || IsPay(ch)) {
          report.Error(file, Where(lineOf[size_t(start.Row)], start.Column + 1),
                       std::string("the area of this monster reaches '") + ch + "' at " +
                           Where(lineOf[size_t(cell.Row)], cell.Column + 1) +
                           "; close the area with edge cells '~'");
          reported = true;
          break;
        }
        // Only the four sides are followed, so edge cells that touch just at their corners still
        // close an area.
        const Cell next[4] = {{cell.Column + 1, cell.Row},
                              {cell.Column - 1, cell.Row},
                              {cell.Column, cell.Row + 1},
                              {cell.Column, cell.Row - 1}};
        for (const Cell n : next) {
          if (n.Column < 0 || n.Row < 0 || n.Column >= out._width || n.Row >= out._height) continue;
          const size_t i = size_t(n.Row * out._width + n.Column);
          const char nc = out.At(n.Column, n.Row);
          if (seen[i] || nc == '#' || nc == '~') continue;
          // Marked when pushed rather than when popped, so no cell enters the list twice.
          seen[i] = 1;
          open.push_back(n);
        }
      }
    }
  }
  // On false, `out` may still hold the points gathered so far, so callers must go by the result.
  return report.Errors().size() == errorsBefore;
}

// Merges each unbroken run of `kind` within a row into one box; runs are not joined across rows.
// For "##.#" with 2 m cells the centres are x = -3, -1, 1, 3, which gives a box 4 m long at x = -2
// and one 2 m long at x = 3. Half the height as the centre's y puts the base at zero.
std::vector<MazeMap::Box> MazeMap::RowBoxes(char kind, float height) const {
  std::vector<Box> boxes;
  for (int r = 0; r < _height; ++r) {
    int c = 0;
    while (c < _width) {
      if (At(c, r) != kind) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < _width && At(c, r) == kind) ++c;
      const Engine::Vec3 a = CellCenter(first, r);
      // The scan stops one cell past the run, so its last cell is c - 1.
      const Engine::Vec3 b = CellCenter(c - 1, r);
      const float length = float(c - first) * _cellSize;
      boxes.push_back({{(a.x + b.x) * 0.5f, height * 0.5f, a.z}, {length, height, _cellSize}});
    }
  }
  return boxes;
}

std::vector<MazeMap::Box> MazeMap::WallBoxes(float height) const {
  return RowBoxes('#', height);
}
std::vector<MazeMap::Box> MazeMap::EdgeBoxes(float height) const {
  return RowBoxes('~', height);
}

}  // namespace Content
