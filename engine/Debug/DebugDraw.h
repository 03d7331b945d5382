#pragma once
// A neutral overlay draw list: lines in the world, labels pinned to world points, labels on the
// screen, and the recent real frame times. It knows nothing of what is drawn: the game side
// fills it each frame while it is enabled, and the renderer draws it over everything else.
//
// Order each frame: whoever fills it calls Clear() and adds after the frame's simulation; the
// front end records the frame time and reads the lists when it draws. Main thread only. Every
// list keeps its capacity across Clear(), so a steady overlay allocates nothing per frame.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Core/SceneSystem.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Engine {

class DebugDraw : public SceneSystem {
 public:
  static constexpr size_t kFrameHistory = 120;

  struct Line {
    Vec3 From{0.0f};
    Vec3 To{0.0f};
    Rgba Color;
  };
  struct Label {
    Vec3 At{0.0f};     // world point (world labels) or pixels from the lower-left (screen)
    size_t First = 0;  // into Text()
    size_t Length = 0;
    Rgba Color;
    float Size = 24.0f;  // pixel height of a line
  };

  explicit DebugDraw(Scene& scene) : SceneSystem(scene) {}

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  void Toggle() { SetEnabled(!_enabled); }

  void Clear();
  void AddLine(Vec3 from, Vec3 to, Rgba color);
  // A label centred over a world point, in screen pixels of `size` height.
  void AddWorldLabel(Vec3 at, std::string_view text, Rgba color, float size = 24.0f);
  // A label whose top-left corner is at `topLeft` (pixels, origin lower-left).
  void AddScreenLabel(Vec2 topLeft, std::string_view text, Rgba color, float size = 24.0f);

  const std::vector<Line>& Lines() const { return _lines; }
  const std::vector<Label>& WorldLabels() const { return _worldLabels; }
  const std::vector<Label>& ScreenLabels() const { return _screenLabels; }
  std::string_view TextOf(const Label& label) const {
    return std::string_view(_text).substr(label.First, label.Length);
  }

  // Real milliseconds of one whole frame; non-finite or negative values are ignored.
  void RecordFrame(float milliseconds);
  // Oldest first, at most kFrameHistory.
  size_t FrameCount() const { return _frameCount; }
  float FrameMilliseconds(size_t oldestFirst) const;
  // Frames per second over the history (0 without frames).
  float AverageFps() const;

 private:
  Label MakeLabel(Vec3 at, std::string_view text, Rgba color, float size);

  bool _enabled = false;
  std::vector<Line> _lines;
  std::vector<Label> _worldLabels;
  std::vector<Label> _screenLabels;
  std::string _text;
  std::array<float, kFrameHistory> _frames{};
  size_t _frameNext = 0;
  size_t _frameCount = 0;
};

}  // namespace Engine
