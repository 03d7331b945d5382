/*
 * Reads crystals.json over the values a CrystalData already holds: each read passes the current
 * value as its fallback, so a section or key that is absent leaves that value standing. A fault
 * goes to the report and reading carries on with the next value, so one pass can gather faults
 * from several sections. Nothing is returned to signal failure; the caller has to look at the
 * report. Curves go through a helper here, because their shape, key count and times need checks of
 * their own.
 */
#include "content/CrystalData.h"

#include <nlohmann/json.hpp>
#include <string>

#include "content/ContentLimits.h"
#include "content/DataFile.h"
#include "content/JsonReader.h"

namespace Content {

namespace {

constexpr const char* kFile = "crystals.json";

// [[time, value], ...] with times rising; smooth through the points. `minKeys` guards curves whose
// keys the game reads by index (the drop height's apex is key 1).
Engine::FloatCurve Curve(const JsonReader& node, const char* key,
                         const Engine::FloatCurve& fallback, size_t minKeys) {
  // A curve is taken whole or not at all. The first fault is reported and ends the reading with
  // the fallback, while an absent key gives the fallback with no error from here.
  const nlohmann::json* field = node.Field(key);
  if (field == nullptr) return fallback;
  if (!field->is_array()) {
    node.Error(key, "must be a list of [time, value] pairs");
    return fallback;
  }
  if (field->size() > size_t(Limits::kCurveKeys)) {
    node.Error(key, "has " + std::to_string(field->size()) + " keys, at most " +
                        std::to_string(Limits::kCurveKeys) + " are allowed");
    return fallback;
  }
  std::vector<Engine::FloatCurve::Key> keys;
  for (const nlohmann::json& pair : *field) {
    float time = 0.0f;
    float value = 0.0f;
    // The order of the tests matters: pair[0] and pair[1] may be touched only once the element is
    // known to be an array of exactly two.
    if (!pair.is_array() || pair.size() != 2 || !JsonReader::AsFloat(pair[0], time) ||
        !JsonReader::AsFloat(pair[1], value)) {
      node.Error(key,
                 "must be a list of [time, value] pairs of numbers within the range of a float");
      return fallback;
    }
    // Equal times are refused too: [[0, 1], [0, 2]] fails at its second pair, since 0 <= 0.
    if (!keys.empty() && time <= keys.back().Time) {
      node.Error(key, "times must rise from one key to the next");
      return fallback;
    }
    keys.push_back({time, value, 0.0f, 0.0f});
  }
  // The callers ask for at least 1 key, so an empty list, which passes the loop untouched, is
  // caught here.
  if (keys.size() < minKeys) {
    node.Error(key, "needs at least " + std::to_string(minKeys) + " keys, has " +
                        std::to_string(keys.size()));
    return fallback;
  }
  return Engine::FloatCurve::Smooth(std::move(keys));
}

}  // namespace

void LoadCrystalData(const std::filesystem::path& root, CrystalData& out, ContentReport& report) {
  const auto json = ReadJsonFile(root, kFile, report);
  if (!json) return;
  const JsonReader top(report, kFile, &*json, "");
  top.Only({"stack", "maze", "drop", "dropper", "portal", "collectRadius", "takeEffectDuration"});
  out.CollectRadius = top.Float("collectRadius", out.CollectRadius, 0.05f);
  out.TakeEffectDuration = top.Float("takeEffectDuration", out.TakeEffectDuration, 0.01f);

  if (top.Has("stack")) {
    const JsonReader s = top.Object("stack");
    s.Only({"duration", "yCurve", "offset", "scale", "leftColumn", "rightColumn"});
    out.Stack.Duration = s.Float("duration", out.Stack.Duration, 0.01f);
    out.Stack.YCurve = Curve(s, "yCurve", out.Stack.YCurve, 1);
    out.Stack.Offset = s.Float("offset", out.Stack.Offset, 0.0f);
    out.Stack.Scale = s.Float("scale", out.Stack.Scale, 0.01f);
    out.Stack.LeftColumn = s.Vector("leftColumn", out.Stack.LeftColumn);
    out.Stack.RightColumn = s.Vector("rightColumn", out.Stack.RightColumn);
  }
  if (top.Has("maze")) {
    const JsonReader m = top.Object("maze");
    m.Only({"jellySize", "jellyDuration", "rotationSpeed", "scale", "radius"});
    out.Maze.JellySize = m.Vector("jellySize", out.Maze.JellySize);
    out.Maze.JellyDuration = m.Float("jellyDuration", out.Maze.JellyDuration, 0.0f);
    out.Maze.RotationSpeed = m.Float("rotationSpeed", out.Maze.RotationSpeed);
    // The lower bound matters beyond looks: the MazeCrystal template divides the radius by this
    // scale, so zero must not get through.
    out.Maze.Scale = m.Float("scale", out.Maze.Scale, 0.01f);
    out.Maze.Radius = m.Float("radius", out.Maze.Radius, 0.05f);
  }
  if (top.Has("drop")) {
    const JsonReader d = top.Object("drop");
    d.Only({"rotationSpeed", "minRadius", "maxRadius", "minHeightModifier", "maxHeightModifier",
            "sizeCurve", "radius"});
    out.Drop.RotationSpeed = d.Float("rotationSpeed", out.Drop.RotationSpeed);
    out.Drop.MinRadius = d.Float("minRadius", out.Drop.MinRadius, 0.0f);
    out.Drop.MaxRadius = d.Float("maxRadius", out.Drop.MaxRadius, 0.0f);
    // The test runs on the values after both reads, so defaults count as well: a file that sets
    // just minRadius to 9 is reported, because the default maxRadius is 8.5. Equal radii pass.
    if (out.Drop.MaxRadius < out.Drop.MinRadius) d.Error("maxRadius", "is below minRadius");
    out.Drop.MinHeightModifier = d.Float("minHeightModifier", out.Drop.MinHeightModifier);
    out.Drop.MaxHeightModifier = d.Float("maxHeightModifier", out.Drop.MaxHeightModifier);
    if (out.Drop.MaxHeightModifier < out.Drop.MinHeightModifier)
      d.Error("maxHeightModifier", "is below minHeightModifier");
    out.Drop.SizeCurve = Curve(d, "sizeCurve", out.Drop.SizeCurve, 1);
    out.Drop.Radius = d.Float("radius", out.Drop.Radius, 0.05f);
  }
  if (top.Has("dropper")) {
    const JsonReader d = top.Object("dropper");
    d.Only({"dropDuration", "heightCurve"});
    out.Dropper.DropDuration = d.Float("dropDuration", out.Dropper.DropDuration, 0.02f);
    out.Dropper.HeightCurve = Curve(d, "heightCurve", out.Dropper.HeightCurve, 2);
  }
  if (top.Has("portal")) {
    const JsonReader p = top.Object("portal");
    p.Only({"showTime", "interval", "jellyFactor"});
    out.Portal.ShowTime = p.Float("showTime", out.Portal.ShowTime, 0.0f);
    out.Portal.Interval = p.Float("interval", out.Portal.Interval, 0.0f);
    // AddPortalPayment multiplies each part's size by this factor; the lower bound of 1 stops the
    // jelly size from being smaller than the part itself.
    out.Portal.JellyFactor = p.Float("jellyFactor", out.Portal.JellyFactor, 1.0f, 3.0f);
  }
}

}  // namespace Content
