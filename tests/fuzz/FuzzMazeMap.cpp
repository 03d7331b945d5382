// Bytes as a maze map: the parser reports or accepts, and an accepted map yields its boxes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/MazeMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Content::ContentReport report;
  Content::MazeMap map;
  const bool ok = Content::MazeMap::Parse(text, "fuzz.txt", 2.0f, 40.0f, report, map);
  if (ok == report.HasErrors()) std::abort();  // the result and the report must agree
  if (ok) {
    size_t cells = 0;
    for (const auto& box : map.WallBoxes(1.6f)) cells += size_t(box.Size.x / map.CellSize() + 0.5f);
    (void)map.EdgeBoxes(1.0f);
    if (cells > size_t(map.Width()) * size_t(map.Height())) std::abort();
  }
  return 0;
}
