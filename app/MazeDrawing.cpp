/*
 * Draws one maze template to a PNG and holds the command line that asks for it. Run() reads its
 * arguments, loads the content set, finds the template by name and sizes a Canvas from the map's
 * cells. It then paints in layers, where later paint covers earlier: cell backgrounds, marks,
 * scale bar, legend. The image lives in memory until the final Write(), so a bad argument, broken
 * content or an unknown maze ends the run before any file is touched.
 */
#include "app/MazeDrawing.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "content/ContentLoader.h"
#include "content/ContentSet.h"
#include "game/General/Team.h"

namespace App {

namespace {

constexpr int kPixelsPerMetre = 16;
constexpr int kMargin = 24;
constexpr int kLegendWidth = 310;

// Three bytes in the order the PNG writer gets them; alpha is dropped on the way in from
// Engine::Rgba.
struct Rgb {
  uint8_t R, G, B;
};

Rgb ToRgb(const Engine::Rgba& c) {
  // Clamping comes before the narrowing cast, so a channel above 1 ends at 255 instead of
  // wrapping. Rounding is to nearest: 0.5 gives 127.5, stored as 128.
  auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.R), channel(c.G), channel(c.B)};
}

// An RGB image with a white background and its origin at the top left. The shape methods clip to
// the image, so callers may pass coordinates that run over its edge.
class Canvas {
 public:
  Canvas(int width, int height)
      : _width(width), _height(height), _pixels(size_t(width * height * 3), 255) {}
  int Width() const { return _width; }
  int Height() const { return _height; }
  // The right and bottom ends are exclusive, so neighbouring cells share no pixels. Rect(-3, 0, 2,
  // 1) paints only x = 0 and 1, and swapped corners paint nothing.
  void Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(_height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(_width, x1); ++x) Put(x, y, c);
  }
  void Disc(float cx, float cy, float radius, Rgb c) {
    for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
      for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
        // Distance is measured from the pixel's middle, hence the 0.5. With cx = 36 and radius 8,
        // pixel 28 is 7.5 away and can be painted, while pixel 27 is 8.5 away and is not.
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        if (dx * dx + dy * dy <= radius * radius && x >= 0 && y >= 0 && x < _width && y < _height)
          Put(x, y, c);
      }
  }
  void Diamond(float cx, float cy, float radius, Rgb c) {
    for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
      for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        if (std::fabs(dx) + std::fabs(dy) <= radius && x >= 0 && y >= 0 && x < _width &&
            y < _height)
          Put(x, y, c);
      }
  }
  // stb_easy_font's quads, scaled up so the text reads at the map's size.
  void Text(int x, int y, const char* text, Rgb c, int scale = 2) {
    // One static buffer serves every call and is overwritten each time, so Text() must not run on
    // two threads at once.
    static char buffer[60000];
    const int quads =
        stb_easy_font_print(0, 0, const_cast<char*>(text), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
      const float* quad = v + q * 16;  // four vertices of x, y, z, colour
      // Vertices are four floats apart, so indices 0 and 1 are the first corner and 8 and 9 the
      // opposite one. The quad's own colour is ignored; Rect() paints with `c`.
      const float qx0 = quad[0], qy0 = quad[1], qx1 = quad[8], qy1 = quad[9];
      Rect(x + int(qx0 * float(scale)), y + int(qy0 * float(scale)), x + int(qx1 * float(scale)),
           y + int(qy1 * float(scale)), c);
    }
  }
  bool Write(const std::string& file) const {
    return stbi_write_png(file.c_str(), _width, _height, 3, _pixels.data(), _width * 3) != 0;
  }

 private:
  // Does no bounds check: every caller must have clipped x and y first.
  void Put(int x, int y, Rgb c) {
    uint8_t* p = &_pixels[size_t((y * _width + x) * 3)];
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
  }
  int _width, _height;
  std::vector<uint8_t> _pixels;
};

// Indexed by team number in the legend, so it needs an entry for every team below
// General::kTeamCount.
const char* kTeamNames[] = {"player", "team 2", "team 3", "team 4"};

}  // namespace

bool MazeDrawing::Wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--draw-maze") return true;
  return false;
}

const char* MazeDrawing::Usage() {
  return "       shard-sprint --draw-maze NAME --out FILE.png [--content DIR]\n";
}

int MazeDrawing::Run(int argc, char** argv) {
  std::string name, out;
  std::filesystem::path root = Content::ContentLoader::DefaultRoot();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Checked before any branch advances `i`, so argv[++i] stays in range. The next word is taken
    // whatever it looks like: in "--draw-maze --out f.png" the name becomes "--out", and f.png is
    // then rejected as unknown.
    if ((arg == "--draw-maze" || arg == "--out" || arg == "--content" || arg == "--data-dir") &&
        !hasValue) {
      std::fprintf(stderr, "shard-sprint: %s needs a value\n%s", argv[i], Usage());
      return 64;
    }
    if (arg == "--draw-maze")
      name = argv[++i];
    else if (arg == "--out")
      out = argv[++i];
    else if (arg == "--content")
      root = argv[++i];
    else if (arg == "--data-dir")
      ++i;
    else {
      std::fprintf(stderr, "shard-sprint: unknown argument for --draw-maze: %s\n%s", argv[i],
                   Usage());
      return 64;
    }
  }
  if (name.empty() || out.empty()) {
    std::fprintf(stderr, "shard-sprint: --draw-maze needs a maze name and --out FILE.png\n%s",
                 Usage());
    return 64;
  }
  Content::ContentSet content;
  Content::ContentReport report;
  if (!Content::ContentLoader::Load(root, content, report)) {
    for (const auto& e : report.Errors()) std::fprintf(stderr, "error: %s\n", e.ToString().c_str());
    return 2;
  }
  const Content::ContentSet::MazeTemplate* maze = nullptr;
  std::string names;
  // Runs through all templates even after a match, because the error below lists every name. If
  // two share a name, the last one is drawn. `maze` points into `content`, which must stay
  // unchanged while drawing.
  for (const auto& m : content.Mazes) {
    names += (names.empty() ? "" : ", ") + m.Name;
    if (m.Name == name) maze = &m;
  }
  if (!maze) {
    std::fprintf(stderr, "shard-sprint: no maze template named \"%s\" (there are: %s)\n",
                 name.c_str(), names.c_str());
    return 64;
  }
  const Content::MazeMap& map = maze->Map;
  // Rounded once per cell, so all cells have the same whole-pixel size and meet without gaps; a 2
  // m cell becomes 32 pixels.
  const int cell = int(std::lround(map.CellSize() * float(kPixelsPerMetre)));
  const int mapWidth = map.Width() * cell, mapHeight = map.Height() * cell;
  const int legendHeight = 380;
  // Three margins: left of the map, between map and legend, and right of the legend. The first 40
  // in the height holds the title, the second the scale bar below the map.
  Canvas canvas(kMargin * 3 + mapWidth + kLegendWidth,
                kMargin * 2 + 40 + std::max(mapHeight + 40, legendHeight));
  const Rgb ink{40, 40, 48};
  const Rgb floor = ToRgb(maze->FloorColor), wall = ToRgb(maze->WallTopColor);
  const Rgb edge{230, 150, 40}, crystal{150, 70, 230}, respawn{90, 90, 100}, monster{200, 30, 30};
  const int ox = kMargin, oy = kMargin + 40;
  canvas.Text(kMargin, kMargin, (maze->Name + "  (" + maze->MapFile + ")").c_str(), ink, 3);

  // With 32-pixel cells, column 2 and row 0 give x = 24 + 64 + 16 = 104 and y = 64 + 0 + 16 = 80.
  auto centre = [&](int column, int row) {
    return std::pair<float, float>{float(ox + column * cell) + float(cell) * 0.5f,
                                   float(oy + row * cell) + float(cell) * 0.5f};
  };
  for (int row = 0; row < map.Height(); ++row)
    for (int column = 0; column < map.Width(); ++column) {
      const char c = map.At(column, row);
      const int x = ox + column * cell, y = oy + row * cell;
      // Anything but a wall gets floor first, including cells that carry a mark.
      canvas.Rect(x, y, x + cell, y + cell, c == '#' ? wall : floor);
      if (c == '~') canvas.Rect(x, y + cell / 2 - 2, x + cell, y + cell / 2 + 2, edge);
    }
  // A second pass, so that a letter reaching past its cell is not covered by a neighbour's
  // background.
  for (int row = 0; row < map.Height(); ++row)
    for (int column = 0; column < map.Width(); ++column) {
      const char c = map.At(column, row);
      const auto [cx, cy] = centre(column, row);
      const float r = float(cell) * 0.3f;
      if (c == '*') canvas.Diamond(cx, cy, r, crystal);
      if (c == 'r') {
        canvas.Disc(cx, cy, r, respawn);
        // The ring's hole is painted in the floor colour, which matches the background laid by the
        // first pass.
        canvas.Disc(cx, cy, r * 0.45f, floor);
      }
      if (c == 'M' || c == 'm') {
        canvas.Disc(cx, cy, r * 1.2f, monster);
        canvas.Text(int(cx) - 5, int(cy) - 6, c == 'M' ? "M" : "m", Rgb{255, 255, 255}, 2);
      }
      for (int team = 0; team < General::kTeamCount; ++team) {
        const Rgb colour = ToRgb(content.Teams[size_t(team)].Portal.Portal);
        if (c == Content::MazeMap::PortalLetter(team)) {
          canvas.Rect(int(cx - float(cell) * 0.45f), int(cy - float(cell) * 0.45f),
                      int(cx + float(cell) * 0.45f), int(cy + float(cell) * 0.45f), colour);
          const char letter[2] = {c, 0};
          canvas.Text(int(cx) - 5, int(cy) - 6, letter, Rgb{255, 255, 255}, 2);
        }
        if (c == Content::MazeMap::PayLetter(team)) {
          canvas.Disc(cx, cy, r * 1.1f, colour);
          canvas.Disc(cx, cy, r * 0.6f, floor);
        }
      }
    }
  // Scale bar: ten metres.
  const int barY = oy + mapHeight + 18;
  canvas.Rect(ox, barY, ox + 10 * kPixelsPerMetre, barY + 5, ink);
  canvas.Text(
      ox + 10 * kPixelsPerMetre + 8, barY - 4,
      ("10 m   (one cell = " + std::to_string(int(map.CellSize())) + " m; far end, +z, on top)")
          .c_str(),
      ink, 2);

  // Legend.
  int lx = ox + mapWidth + kMargin, ly = oy;
  // `draw` gets the icon's centre; each call then moves `ly` down 30 pixels, so the order of the
  // calls is the order of the rows.
  auto entry = [&](auto draw, const std::string& text) {
    draw(float(lx + 12), float(ly + 12));
    canvas.Text(lx + 32, ly + 5, text.c_str(), ink, 2);
    ly += 30;
  };
  canvas.Text(lx, ly - 30, "Legend", ink, 3);
  entry([&](float x,
            float y) { canvas.Rect(int(x) - 10, int(y) - 10, int(x) + 10, int(y) + 10, wall); },
        "wall");
  entry(
      [&](float x, float y) {
        canvas.Rect(int(x) - 10, int(y) - 10, int(x) + 10, int(y) + 10, floor);
        // A one-pixel line along the top keeps the swatch visible when the floor colour is close
        // to the white canvas.
        canvas.Rect(int(x) - 10, int(y) - 10, int(x) + 10, int(y) - 9, ink);
      },
      "floor");
  entry([&](float x,
            float y) { canvas.Rect(int(x) - 10, int(y) - 2, int(x) + 10, int(y) + 2, edge); },
        "monster area edge");
  entry([&](float x, float y) { canvas.Diamond(x, y, 8, crystal); }, "crystal point");
  entry(
      [&](float x, float y) {
        canvas.Disc(x, y, 8, respawn);
        canvas.Disc(x, y, 3.6f, floor);
      },
      "respawn point");
  entry([&](float x, float y) { canvas.Disc(x, y, 9, monster); }, "monster (M one, m pair)");
  for (int team = 0; team < General::kTeamCount; ++team) {
    const Rgb colour = ToRgb(content.Teams[size_t(team)].Portal.Portal);
    entry([&](float x,
              float y) { canvas.Rect(int(x) - 9, int(y) - 9, int(x) + 9, int(y) + 9, colour); },
          std::string("portal, ") + kTeamNames[team]);
    entry(
        [&](float x, float y) {
          canvas.Disc(x, y, 8, colour);
          canvas.Disc(x, y, 4.5f, floor);
        },
        std::string("pay point, ") + kTeamNames[team]);
  }
  if (!canvas.Write(out)) {
    std::fprintf(stderr, "shard-sprint: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("draw-maze: %s, %dx%d cells of %.0f m, to %s\n", maze->Name.c_str(), map.Width(),
              map.Height(), double(map.CellSize()), out.c_str());
  return 0;
}

}  // namespace App
