/*
 * Reads the interface's layout and timings from one JSON file into an InterfaceLayout. Load resets
 * the target, parses the file, then goes through it section by section, checking keys, types and
 * ranges as it copies values. Each read passes the field's present value as the fallback, so the
 * defaults of the type stand wherever the file gives nothing usable. Problems go to the
 * ContentReport instead of stopping the load, so one run can list many of them; only an unreadable
 * or malformed file ends it early. Afterwards At looks elements up by name.
 */
#include "content/InterfaceLayout.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/JsonReader.h"

namespace Content {

namespace {

// Used both to open the file and to label each error in the report.
constexpr const char* kFile = "interface.json";

// Returns nothing after reporting exactly one error: file not opened, invalid JSON, or a top level
// that is not an object. A returned value is therefore always an object.
std::optional<nlohmann::json> Parse(const std::filesystem::path& root, ContentReport& report) {
  std::ifstream in(root / kFile, std::ios::binary);
  if (!in) {
    report.Error(kFile, "", "cannot be read (missing file?) in " + root.string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // The last two arguments turn on exceptions, which the catch below relies on, and let the
    // parser skip comments in the file.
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
  // May leave out half written on failure: [3, "a"] stores x = 3 and then returns false. Callers
  // must ignore out unless the result is true.
  if (!value.is_array() || value.size() != 2) return false;
  for (size_t i = 0; i < 2; ++i) {
    if (!value[i].is_number()) return false;
    const double v = value[i].get<double>();
    if (!std::isfinite(v)) return false;
    out[int(i)] = float(v);
  }
  return true;
}

// Returns the fallback if the key is absent, malformed or out of range, and reports the last two.
// The limits are inclusive and apply to both components. A value outside them is not clamped: an
// anchor of [0.5, 1.2] with limits 0 to 1 is dropped whole, including the valid 0.5.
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

// Starts from a default Element, so an entry in the file need only name what differs from it. A
// new field needs its key in the accepted list as well as its own read below.
InterfaceLayout::Element ReadElement(const JsonReader& r) {
  r.Only({"anchor", "stretch", "position", "size", "color", "cornerRadius", "sprite", "text",
          "fontSize", "outline", "outlineWidth"});
  InterfaceLayout::Element e;
  e.Anchor = Vec2Field(r, "anchor", e.Anchor, 0.0f, 1.0f);
  e.Stretch = r.Bool("stretch", e.Stretch);
  e.Position = Vec2Field(r, "position", e.Position, -10000.0f, 10000.0f);
  e.Size = Vec2Field(r, "size", e.Size, 0.0f, 10000.0f);
  e.Color = r.Color("color", e.Color);
  e.CornerRadius = r.Float("cornerRadius", e.CornerRadius, 0.0f, 5000.0f);
  e.Sprite = r.String("sprite", e.Sprite);
  e.Text = r.String("text", e.Text);
  e.FontSize = r.Float("fontSize", e.FontSize, 1.0f, 1000.0f);
  e.OutlineColor = r.Color("outline", e.OutlineColor);
  e.OutlineWidth = r.Float("outlineWidth", e.OutlineWidth, 0.0f, 100.0f);
  return e;
}

}  // namespace

// Never fails: an unknown name yields one shared default Element, which the caller cannot tell
// from a real entry with default values. A reference to a found element points into this layout,
// so it must not be kept across another Load into the same object.
const InterfaceLayout::Element& InterfaceLayout::At(const std::string& name) const {
  static const Element kMissing;
  const auto it = Elements.find(name);
  return it == Elements.end() ? kMissing : it->second;
}

// The names Load insists on. The list is built once, on the first call, and shared afterwards. A
// name added here makes Load report an error for each layout that lacks it.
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

// Fills out and reports problems through report; there is no return value, so the caller has to
// look at the report to know whether the file was good.
void InterfaceLayout::Load(const std::filesystem::path& root, InterfaceLayout& out,
                           ContentReport& report) {
  // Clears what an earlier load left, so old elements or path points cannot mix with the new ones.
  // If parsing fails, out stays at these defaults.
  out = InterfaceLayout{};
  const auto json = Parse(root, report);
  if (!json) return;
  // The readers hold a pointer into json, which therefore has to stay alive and unchanged until
  // the end of this function.
  const JsonReader top(report, kFile, &*json, "");
  top.Only({"canvas", "elements", "animations", "startHint", "finish", "progress", "buttons",
            "pause", "footprint"});

  const JsonReader canvas = top.Object("canvas");
  canvas.Only({"referenceResolution", "matchWidthOrHeight"});
  out.ReferenceResolution =
      Vec2Field(canvas, "referenceResolution", out.ReferenceResolution, 1.0f, 100000.0f);
  out.MatchWidthOrHeight = canvas.Float("matchWidthOrHeight", out.MatchWidthOrHeight, 0.0f, 1.0f);

  const JsonReader elements = top.Object("elements");
  // Element names are free, so they are walked directly instead of being checked against a list of
  // accepted keys.
  if (const nlohmann::json* node = elements.Node(); node && node->is_object()) {
    for (auto it = node->begin(); it != node->end(); ++it) {
      const JsonReader element(report, kFile, &it.value(), elements.FieldPath(it.key().c_str()));
      if (!element.IsObject()) {
        // The entry is not stored, so a required one is reported twice: "title": 5 is first not an
        // object and then missing.
        elements.Error(it.key().c_str(), "must be an object { ... }");
        continue;
      }
      out.Elements[it.key()] = ReadElement(element);
    }
  }
  // Checks presence only. An element whose fields were all rejected still counts, because it was
  // stored with default values.
  for (const std::string& name : RequiredElements())
    if (!out.Elements.count(name))
      elements.Error(name.c_str(), "is missing (the interface uses it)");

  const JsonReader animations = top.Object("animations");
  animations.Only({"showSeconds", "hideSeconds", "finishDelaySeconds", "finishAppearSeconds",
                   "progressShowSeconds"});
  // The animation times share the range 0 to 10 seconds, zero included.
  out.ShowSeconds = animations.Float("showSeconds", out.ShowSeconds, 0.0f, 10.0f);
  out.HideSeconds = animations.Float("hideSeconds", out.HideSeconds, 0.0f, 10.0f);
  out.FinishDelaySeconds =
      animations.Float("finishDelaySeconds", out.FinishDelaySeconds, 0.0f, 10.0f);
  out.FinishAppearSeconds =
      animations.Float("finishAppearSeconds", out.FinishAppearSeconds, 0.0f, 10.0f);
  out.ProgressShowSeconds =
      animations.Float("progressShowSeconds", out.ProgressShowSeconds, 0.0f, 10.0f);

  const JsonReader hint = top.Object("startHint");
  hint.Only({"movingTime", "path"});
  // Unlike the animation times, this one may not be zero: its range starts at 0.05.
  out.HintMovingTime = hint.Float("movingTime", out.HintMovingTime, 0.05f, 60.0f);
  // A bad point is reported and skipped while the good ones keep their order. Points have no range
  // limit here, only the need for two finite numbers.
  for (const JsonReader& point : hint.Array("path")) {
    Engine::Vec2 p;
    if (!point.Node() || !ParseVec2(*point.Node(), p)) {
      report.Error(kFile, point.Path(), "must be [x, y] with two numbers");
      continue;
    }
    out.HintPath.push_back(p);
  }
  // Counts the points that were accepted, not those written: two entries with one malformed leave
  // a single point, so both errors appear. The check is skipped if the section is not an object.
  if (hint.IsObject() && out.HintPath.size() < 2)
    report.Error(kFile, hint.FieldPath("path"), "needs at least two points for the hint to move");

  const JsonReader finish = top.Object("finish");
  finish.Only({"raysSpeed", "resultSprites"});
  // Negative speeds are accepted as well, down to -3600.
  out.RaysSpeed = finish.Float("raysSpeed", out.RaysSpeed, -3600.0f, 3600.0f);
  const std::vector<JsonReader> sprites = finish.Array("resultSprites");
  // With any other count no entry is read at all and the default pictures stay, since the position
  // in the list decides the place.
  if (sprites.size() != 4) {
    finish.Error("resultSprites", "must name exactly 4 pictures, 1st place first");
  } else {
    // Index 0 is 1st place and index 3 is 4th. A wrong or empty name leaves just its own slot at
    // the default, and the later names keep their places.
    for (size_t i = 0; i < 4; ++i) {
      if (!sprites[i].Node() || !sprites[i].Node()->is_string() ||
          sprites[i].Node()->get<std::string>().empty()) {
        report.Error(kFile, sprites[i].Path(), "must be a picture name");
        continue;
      }
      out.ResultSprites[i] = sprites[i].Node()->get<std::string>();
    }
  }

  const JsonReader progress = top.Object("progress");
  progress.Only({"cellActiveColor", "cellActiveSprite"});
  // Both values are optional and keep their defaults if left out.
  out.CellActiveColor = progress.Color("cellActiveColor", out.CellActiveColor);
  out.CellActiveSprite = progress.String("cellActiveSprite", out.CellActiveSprite);

  const JsonReader buttons = top.Object("buttons");
  buttons.Only({"pressingDepth"});
  out.PressingDepth = buttons.Float("pressingDepth", out.PressingDepth, 0.0f, 200.0f);

  const JsonReader pause = top.Object("pause");
  pause.Only({"backdropAlpha"});
  out.BackdropAlpha = pause.Float("backdropAlpha", out.BackdropAlpha, 0.0f, 1.0f);

  const JsonReader footprint = top.Object("footprint");
  footprint.Only({"lifetime", "fadeDuration"});
  // The two times are checked separately, each from 0 to 30, and neither limits the other.
  out.FootprintLifetime = footprint.Float("lifetime", out.FootprintLifetime, 0.0f, 30.0f);
  out.FootprintFadeDuration =
      footprint.Float("fadeDuration", out.FootprintFadeDuration, 0.0f, 30.0f);
}

}  // namespace Content
