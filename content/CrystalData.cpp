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
    if (!pair.is_array() || pair.size() != 2 || !JsonReader::AsFloat(pair[0], time) ||
        !JsonReader::AsFloat(pair[1], value)) {
      node.Error(key,
                 "must be a list of [time, value] pairs of numbers within the range of a float");
      return fallback;
    }
    if (!keys.empty() && time <= keys.back().time) {
      node.Error(key, "times must rise from one key to the next");
      return fallback;
    }
    keys.push_back({time, value, 0.0f, 0.0f});
  }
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
  out.collectRadius = top.Float("collectRadius", out.collectRadius, 0.05f);
  out.takeEffectDuration = top.Float("takeEffectDuration", out.takeEffectDuration, 0.01f);

  if (top.Has("stack")) {
    const JsonReader s = top.Object("stack");
    s.Only({"duration", "yCurve", "offset", "scale", "leftColumn", "rightColumn"});
    out.stack.duration = s.Float("duration", out.stack.duration, 0.01f);
    out.stack.yCurve = Curve(s, "yCurve", out.stack.yCurve, 1);
    out.stack.offset = s.Float("offset", out.stack.offset, 0.0f);
    out.stack.scale = s.Float("scale", out.stack.scale, 0.01f);
    out.stack.leftColumn = s.Vector("leftColumn", out.stack.leftColumn);
    out.stack.rightColumn = s.Vector("rightColumn", out.stack.rightColumn);
  }
  if (top.Has("maze")) {
    const JsonReader m = top.Object("maze");
    m.Only({"jellySize", "jellyDuration", "rotationSpeed", "scale", "radius"});
    out.maze.jellySize = m.Vector("jellySize", out.maze.jellySize);
    out.maze.jellyDuration = m.Float("jellyDuration", out.maze.jellyDuration, 0.0f);
    out.maze.rotationSpeed = m.Float("rotationSpeed", out.maze.rotationSpeed);
    out.maze.scale = m.Float("scale", out.maze.scale, 0.01f);
    out.maze.radius = m.Float("radius", out.maze.radius, 0.05f);
  }
  if (top.Has("drop")) {
    const JsonReader d = top.Object("drop");
    d.Only({"rotationSpeed", "minRadius", "maxRadius", "minHeightModifier", "maxHeightModifier",
            "sizeCurve", "radius"});
    out.drop.rotationSpeed = d.Float("rotationSpeed", out.drop.rotationSpeed);
    out.drop.minRadius = d.Float("minRadius", out.drop.minRadius, 0.0f);
    out.drop.maxRadius = d.Float("maxRadius", out.drop.maxRadius, 0.0f);
    if (out.drop.maxRadius < out.drop.minRadius) d.Error("maxRadius", "is below minRadius");
    out.drop.minHeightModifier = d.Float("minHeightModifier", out.drop.minHeightModifier);
    out.drop.maxHeightModifier = d.Float("maxHeightModifier", out.drop.maxHeightModifier);
    if (out.drop.maxHeightModifier < out.drop.minHeightModifier)
      d.Error("maxHeightModifier", "is below minHeightModifier");
    out.drop.sizeCurve = Curve(d, "sizeCurve", out.drop.sizeCurve, 1);
    out.drop.radius = d.Float("radius", out.drop.radius, 0.05f);
  }
  if (top.Has("dropper")) {
    const JsonReader d = top.Object("dropper");
    d.Only({"dropDuration", "heightCurve"});
    out.dropper.dropDuration = d.Float("dropDuration", out.dropper.dropDuration, 0.02f);
    out.dropper.heightCurve = Curve(d, "heightCurve", out.dropper.heightCurve, 2);
  }
  if (top.Has("portal")) {
    const JsonReader p = top.Object("portal");
    p.Only({"showTime", "interval", "jellyFactor"});
    out.portal.showTime = p.Float("showTime", out.portal.showTime, 0.0f);
    out.portal.interval = p.Float("interval", out.portal.interval, 0.0f);
    out.portal.jellyFactor = p.Float("jellyFactor", out.portal.jellyFactor, 1.0f, 3.0f);
  }
}

}  // namespace Content
