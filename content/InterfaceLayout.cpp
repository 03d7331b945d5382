#include "content/InterfaceLayout.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/JsonReader.h"

namespace Content {

namespace {

constexpr const char* kFile = "interface.json";

std::optional<nlohmann::json> Parse(const std::filesystem::path& root, ContentReport& report) {
  std::ifstream in(root / kFile, std::ios::binary);
  if (!in) {
    report.Error(kFile, "", "cannot be read (missing file?) in " + root.string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, true, true);
    if (!j.is_object()) {
      report.Error(kFile, "", "must hold one object { ... } at the top");
      return std::nullopt;
    }
    return j;
  } catch (const nlohmann::json::parse_error& e) {
    report.Error(kFile, "", std::string("is not valid JSON: ") + e.what());
    return std::nullopt;
  }
}

// [x, y] of finite numbers.
bool ParseVec2(const nlohmann::json& value, Engine::Vec2& out) {
  if (!value.is_array() || value.size() != 2) return false;
  for (size_t i = 0; i < 2; ++i) {
    if (!value[i].is_number()) return false;
    const double v = value[i].get<double>();
    if (!std::isfinite(v)) return false;
    out[int(i)] = float(v);
  }
  return true;
}

Engine::Vec2 Vec2Field(const JsonReader& r, const char* key, Engine::Vec2 fallback, float min,
                       float max) {
  const nlohmann::json* value = r.Field(key);
  if (!value) return fallback;
  Engine::Vec2 v;
  if (!ParseVec2(*value, v)) {
    r.Error(key, "must be [x, y] with two numbers");
    return fallback;
  }
  if (v.x < min || v.y < min || v.x > max || v.y > max) {
    r.Error(key, "must lie in " + std::to_string(min) + " .. " + std::to_string(max));
    return fallback;
  }
  return v;
}

InterfaceLayout::Element ReadElement(const JsonReader& r) {
  r.Only({"anchor", "stretch", "position", "size", "color", "cornerRadius", "sprite", "text",
          "fontSize", "outline", "outlineWidth"});
  InterfaceLayout::Element e;
  e.anchor = Vec2Field(r, "anchor", e.anchor, 0.0f, 1.0f);
  e.stretch = r.Bool("stretch", e.stretch);
  e.position = Vec2Field(r, "position", e.position, -10000.0f, 10000.0f);
  e.size = Vec2Field(r, "size", e.size, 0.0f, 10000.0f);
  e.color = r.Color("color", e.color);
  e.cornerRadius = r.Float("cornerRadius", e.cornerRadius, 0.0f, 5000.0f);
  e.sprite = r.String("sprite", e.sprite);
  e.text = r.String("text", e.text);
  e.fontSize = r.Float("fontSize", e.fontSize, 1.0f, 1000.0f);
  e.outlineColor = r.Color("outline", e.outlineColor);
  e.outlineWidth = r.Float("outlineWidth", e.outlineWidth, 0.0f, 100.0f);
  return e;
}

}  // namespace

const InterfaceLayout::Element& InterfaceLayout::At(const std::string& name) const {
  static const Element kMissing;
  const auto it = elements.find(name);
  return it == elements.end() ? kMissing : it->second;
}

const std::vector<std::string>& InterfaceLayout::RequiredElements() {
  static const std::vector<std::string> names = {"startScreen",
                                                 "startShade",
                                                 "title",
                                                 "subtitle",
                                                 "hintArea",
                                                 "hint",
                                                 "hintRing",
                                                 "tapText",
                                                 "safeArea",
                                                 "levelPill",
                                                 "levelLabel",
                                                 "progressBar",
                                                 "progressCell",
                                                 "pauseButton",
                                                 "pauseFace",
                                                 "pauseBar",
                                                 "pauseBackdrop",
                                                 "pauseCard",
                                                 "pauseTitle",
                                                 "pauseLevel",
                                                 "resumeButton",
                                                 "resumeLabel",
                                                 "muteButton",
                                                 "muteLabel",
                                                 "restartButton",
                                                 "restartLabel",
                                                 "finishBackdrop",
                                                 "finishCard",
                                                 "finishLevel",
                                                 "rays",
                                                 "resultImage",
                                                 "resultText",
                                                 "nextButton",
                                                 "nextLabel",
                                                 "finishRestartButton",
                                                 "finishRestartLabel",
                                                 "joystickRing",
                                                 "joystickKnob"};
  return names;
}

void InterfaceLayout::Load(const std::filesystem::path& root, InterfaceLayout& out,
                           ContentReport& report) {
  out = InterfaceLayout{};
  const auto json = Parse(root, report);
  if (!json) return;
  const JsonReader top(report, kFile, &*json, "");
  top.Only({"canvas", "elements", "animations", "startHint", "finish", "progress", "buttons",
            "pause", "footprint"});

  const JsonReader canvas = top.Object("canvas");
  canvas.Only({"referenceResolution", "matchWidthOrHeight"});
  out.referenceResolution =
      Vec2Field(canvas, "referenceResolution", out.referenceResolution, 1.0f, 100000.0f);
  out.matchWidthOrHeight = canvas.Float("matchWidthOrHeight", out.matchWidthOrHeight, 0.0f, 1.0f);

  const JsonReader elements = top.Object("elements");
  if (const nlohmann::json* node = elements.Node(); node && node->is_object()) {
    for (auto it = node->begin(); it != node->end(); ++it) {
      const JsonReader element(report, kFile, &it.value(), elements.FieldPath(it.key().c_str()));
      if (!element.IsObject()) {
        elements.Error(it.key().c_str(), "must be an object { ... }");
        continue;
      }
      out.elements[it.key()] = ReadElement(element);
    }
  }
  for (const std::string& name : RequiredElements())
    if (!out.elements.count(name))
      elements.Error(name.c_str(), "is missing (the interface uses it)");

  const JsonReader animations = top.Object("animations");
  animations.Only({"showSeconds", "hideSeconds", "finishDelaySeconds", "finishAppearSeconds",
                   "progressShowSeconds"});
  out.showSeconds = animations.Float("showSeconds", out.showSeconds, 0.0f, 10.0f);
  out.hideSeconds = animations.Float("hideSeconds", out.hideSeconds, 0.0f, 10.0f);
  out.finishDelaySeconds =
      animations.Float("finishDelaySeconds", out.finishDelaySeconds, 0.0f, 10.0f);
  out.finishAppearSeconds =
      animations.Float("finishAppearSeconds", out.finishAppearSeconds, 0.0f, 10.0f);
  out.progressShowSeconds =
      animations.Float("progressShowSeconds", out.progressShowSeconds, 0.0f, 10.0f);

  const JsonReader hint = top.Object("startHint");
  hint.Only({"movingTime", "path"});
  out.hintMovingTime = hint.Float("movingTime", out.hintMovingTime, 0.05f, 60.0f);
  for (const JsonReader& point : hint.Array("path")) {
    Engine::Vec2 p;
    if (!point.Node() || !ParseVec2(*point.Node(), p)) {
      report.Error(kFile, point.Path(), "must be [x, y] with two numbers");
      continue;
    }
    out.hintPath.push_back(p);
  }
  if (hint.IsObject() && out.hintPath.size() < 2)
    report.Error(kFile, hint.FieldPath("path"), "needs at least two points for the hint to move");

  const JsonReader finish = top.Object("finish");
  finish.Only({"raysSpeed", "resultSprites"});
  out.raysSpeed = finish.Float("raysSpeed", out.raysSpeed, -3600.0f, 3600.0f);
  const std::vector<JsonReader> sprites = finish.Array("resultSprites");
  if (sprites.size() != 4) {
    finish.Error("resultSprites", "must name exactly 4 pictures, 1st place first");
  } else {
    for (size_t i = 0; i < 4; ++i) {
      if (!sprites[i].Node() || !sprites[i].Node()->is_string() ||
          sprites[i].Node()->get<std::string>().empty()) {
        report.Error(kFile, sprites[i].Path(), "must be a picture name");
        continue;
      }
      out.resultSprites[i] = sprites[i].Node()->get<std::string>();
    }
  }

  const JsonReader progress = top.Object("progress");
  progress.Only({"cellActiveColor", "cellActiveSprite"});
  out.cellActiveColor = progress.Color("cellActiveColor", out.cellActiveColor);
  out.cellActiveSprite = progress.String("cellActiveSprite", out.cellActiveSprite);

  const JsonReader buttons = top.Object("buttons");
  buttons.Only({"pressingDepth"});
  out.pressingDepth = buttons.Float("pressingDepth", out.pressingDepth, 0.0f, 200.0f);

  const JsonReader pause = top.Object("pause");
  pause.Only({"backdropAlpha"});
  out.backdropAlpha = pause.Float("backdropAlpha", out.backdropAlpha, 0.0f, 1.0f);

  const JsonReader footprint = top.Object("footprint");
  footprint.Only({"lifetime", "fadeDuration"});
  out.footprintLifetime = footprint.Float("lifetime", out.footprintLifetime, 0.0f, 30.0f);
  out.footprintFadeDuration =
      footprint.Float("fadeDuration", out.footprintFadeDuration, 0.0f, 30.0f);
}

}  // namespace Content
