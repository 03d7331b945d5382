#pragma once
// Reads one JSON node of a content file into typed values. Missing optional fields take the code
// default; a wrong type, a value out of its range or an unknown field is reported with the file
// and the path of the field, and the default is used so that loading can go on and report more.
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/ContentLimits.h"
#include "content/ContentReport.h"
#include "engine/Math/ColorGradient.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Content {

class JsonReader {
 public:
  static constexpr float kNoLimit = std::numeric_limits<float>::infinity();

  JsonReader(ContentReport& report, std::string file, const nlohmann::json* node, std::string path);

  const std::string& File() const { return _file; }
  const std::string& Path() const { return _path; }
  bool IsObject() const { return _node && _node->is_object(); }
  bool Has(const char* key) const;
  std::string FieldPath(const char* key) const;
  void Error(const char* key, const std::string& message) const;
  void Warning(const char* key, const std::string& message) const;

  float Float(const char* key, float fallback, float min = -kNoLimit, float max = kNoLimit) const;
  float RequiredFloat(const char* key, float min = -kNoLimit, float max = kNoLimit) const;
  int Int(const char* key, int fallback, int min = std::numeric_limits<int>::min(),
          int max = std::numeric_limits<int>::max()) const;
  int RequiredInt(const char* key, int min = std::numeric_limits<int>::min(),
                  int max = std::numeric_limits<int>::max()) const;
  bool Bool(const char* key, bool fallback) const;
  std::string String(const char* key, const std::string& fallback) const;
  std::string RequiredString(const char* key) const;
  // "#rrggbb" or "#rrggbbaa".
  Engine::Rgba Color(const char* key, Engine::Rgba fallback) const;
  // [x, y, z].
  Engine::Vec3 Vector(const char* key, Engine::Vec3 fallback) const;
  // A colour string for a constant gradient, or [[time, "#rrggbbaa"], ...] with times in 0..1.
  Engine::ColorGradient Gradient(const char* key) const;

  JsonReader Object(const char* key) const;  // reports a missing or non-object field
  // Elements of an array field; reports a missing field when `required`. A list longer than
  // `maxCount` is one error, and only its first `maxCount` entries are returned.
  std::vector<JsonReader> Array(const char* key, bool required = true,
                                int maxCount = Limits::kListEntries) const;
  // Reports every field of this object that is not in `known` (usually a misspelt name).
  void Only(std::initializer_list<const char*> known) const;

  const nlohmann::json* Node() const { return _node; }
  // A JSON number as a float; false when it is not a number or beyond the range of a float.
  static bool AsFloat(const nlohmann::json& value, float& out);
  const nlohmann::json* Field(const char* key) const;

 private:
  bool ReadNumber(const char* key, double& out) const;
  bool ParseColor(const nlohmann::json& value, Engine::Rgba& out) const;

  ContentReport* _report;
  std::string _file;
  const nlohmann::json* _node;
  std::string _path;
};

}  // namespace Content
