/*
 * Reads typed, checked values from a parsed JSON object and reports faults under the file's name
 * and a dotted path. The getters look their field up through Field; a wrong type or range becomes
 * an error in the report and a substitute value, so reading goes on and one pass can collect many
 * faults. Object and Array return readers for nested values, which share the report and extend the
 * path. A reader points into the parsed document and to the report without owning either, so both
 * must outlive it.
 */
#include "content/JsonReader.h"

#include <cmath>
#include <sstream>

#include "content/DataFile.h"

namespace Content {

namespace {

// A stream drops trailing zeros, so 0.3 reads "0.3" where std::to_string would give "0.300000". It
// keeps six significant digits, so 1234567 reads "1.23457e+06".
std::string Describe(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// An infinite bound means that side is open and is left out: 0 and infinity give "at least 0".
std::string Range(double min, double max) {
  if (std::isinf(min)) return "at most " + Describe(max);
  if (std::isinf(max)) return "at least " + Describe(min);
  return "between " + Describe(min) + " and " + Describe(max);
}

}  // namespace

JsonReader::JsonReader(ContentReport& report, std::string file, const nlohmann::json* node,
                       std::string path)
    : _report(&report), _file(std::move(file)), _node(node), _path(std::move(path)) {}

// At the root the path is empty and the key stands alone, with no leading dot. Inside "a", the key
// "b" gives "a.b".
std::string JsonReader::FieldPath(const char* key) const {
  if (_path.empty()) return key;
  return _path + "." + key;
}

// A null key puts the message on the object itself instead of one of its fields.
void JsonReader::Error(const char* key, const std::string& message) const {
  _report->Error(_file, key ? FieldPath(key) : _path, message);
}

void JsonReader::Warning(const char* key, const std::string& message) const {
  _report->Warning(_file, key ? FieldPath(key) : _path, message);
}

// A field written as null is present, not absent: it gets a pointer here and then fails the
// caller's type check with "not null".
const nlohmann::json* JsonReader::Field(const char* key) const {
  if (!IsObject()) return nullptr;
  auto it = _node->find(key);
  return it == _node->end() ? nullptr : &*it;
}

bool JsonReader::Has(const char* key) const {
  return Field(key) != nullptr;
}

// False covers both an absent field and one of the wrong type, but only the second is reported. In
// either case out is left untouched.
bool JsonReader::ReadNumber(const char* key, double& out) const {
  const nlohmann::json* v = Field(key);
  if (!v) return false;
  if (!v->is_number()) {
    Error(key, "must be a number, not " + std::string(v->type_name()));
    return false;
  }
  out = v->get<double>();
  return true;
}

bool JsonReader::AsFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  const double v = value.get<double>();
  // The comparison is negated so that NaN fails too. A value such as 1e39 is a valid double but
  // beyond the largest float, about 3.4e38, and is refused before the conversion.
  if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) return false;
  out = float(v);
  return true;
}

// The range is checked as a double, before narrowing. The fallback is returned as given, without a
// check against min and max.
float JsonReader::Float(const char* key, float fallback, float min, float max) const {
  double v = 0.0;
  if (!ReadNumber(key, v)) return fallback;
  // Unbounded fields still hold a float: a larger value would have no float to become.
  const double lo = std::isinf(min) ? -double(std::numeric_limits<float>::max()) : double(min);
  const double hi = std::isinf(max) ? double(std::numeric_limits<float>::max()) : double(max);
  if (!(v >= lo && v <= hi)) {
    Error(key, "is " + Describe(v) + ", must be " + Range(double(min), double(max)));
    return fallback;
  }
  return float(v);
}

// After the error the lower bound stands in for the value, or 0 if there is none, so the caller
// can carry on: a min of 0.5 gives 0.5.
float JsonReader::RequiredFloat(const char* key, float min, float max) const {
  if (!Has(key)) {
    Error(key, "is missing");
    return std::isinf(min) ? 0.0f : min;
  }
  return Float(key, std::isinf(min) ? 0.0f : min, min, max);
}

int JsonReader::Int(const char* key, int fallback, int min, int max) const {
  const nlohmann::json* v = Field(key);
  if (!v) return fallback;
  // The library stores 3.0 as a floating-point number, so it is refused here although its value is
  // whole.
  if (!v->is_number_integer()) {
    Error(key, "must be a whole number, not " +
                   (v->is_number() ? Describe(v->get<double>()) : std::string(v->type_name())));
    return fallback;
  }
  long long value = 0;
  // Large unsigned values are compared before the conversion to signed: 18446744073709551615 would
  // otherwise turn into -1 and could pass as a small number.
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    if (u > uint64_t(max)) {
      // Describe would print the largest int as 2.14748e+09, so a limit at the end of int is
      // replaced by kNoLimit for the message.
      const double hi = max == std::numeric_limits<int>::max() ? double(kNoLimit) : double(max);
      const double lo = min == std::numeric_limits<int>::min() ? -double(kNoLimit) : double(min);
      Error(key, "is " + std::to_string(u) + ", must be " + Range(lo, hi));
      return fallback;
    }
    value = static_cast<long long>(u);
  } else {
    value = v->get<long long>();
  }
  // Still needed after the unsigned branch, which tested the upper limit only, and for negative
  // values, which skip that branch.
  if (value < min || value > max) {
    const double lo = min == std::numeric_limits<int>::min() ? -double(kNoLimit) : double(min);
    const double hi = max == std::numeric_limits<int>::max() ? double(kNoLimit) : double(max);
    Error(key, "is " + std::to_string(value) + ", must be " + Range(lo, hi));
    return fallback;
  }
  return static_cast<int>(value);
}

int JsonReader::RequiredInt(const char* key, int min, int max) const {
  if (!Has(key)) {
    Error(key, "is missing");
    return min > 0 ? min : 0;
  }
  return Int(key, min > 0 ? min : 0, min, max);
}

bool JsonReader::Bool(const char* key, bool fallback) const {
  const nlohmann::json* v = Field(key);
  if (!v) return fallback;
  // Numbers and quoted words are not converted, so 1 or "true" is an error.
  if (!v->is_boolean()) {
    Error(key, "must be true or false, not " + std::string(v->type_name()));
    return fallback;
  }
  return v->get<bool>();
}

// An empty text is a value like any other and is returned, not replaced by the fallback.
std::string JsonReader::String(const char* key, const std::string& fallback) const {
  const nlohmann::json* v = Field(key);
  if (!v) return fallback;
  if (!v->is_string()) {
    Error(key, "must be text, not " + std::string(v->type_name()));
    return fallback;
  }
  return v->get<std::string>();
}

// Reports absence and a wrong type but accepts an empty text, so an empty result alone does not
// tell the caller that something failed.
std::string JsonReader::RequiredString(const char* key) const {
  if (!Has(key)) {
    Error(key, "is missing");
    return {};
  }
  return String(key, {});
}

// Reports nothing itself, because Color and Gradient word the fault differently.
bool JsonReader::ParseColor(const nlohmann::json& value, Engine::Rgba& out) const {
  if (!value.is_string()) return false;
  const std::string text = value.get<std::string>();
  return Engine::Rgba::FromHex(text.c_str(), out);
}

Engine::Rgba JsonReader::Color(const char* key, Engine::Rgba fallback) const {
  const nlohmann::json* v = Field(key);
  if (!v) return fallback;
  Engine::Rgba c;
  if (!ParseColor(*v, c)) {
    Error(key, "must be a colour written \"#rrggbb\" or \"#rrggbbaa\"");
    return fallback;
  }
  return c;
}

Engine::Vec3 JsonReader::Vector(const char* key, Engine::Vec3 fallback) const {
  const nlohmann::json* v = Field(key);
  if (!v) return fallback;
  Engine::Vec3 out;
  // The size is tested before the elements are read. If one component fails, the whole fallback is
  // returned, never a mixture of the two.
  if (!v->is_array() || v->size() != 3 || !AsFloat((*v)[0], out.x) || !AsFloat((*v)[1], out.y) ||
      !AsFloat((*v)[2], out.z)) {
    Error(key, "must be three numbers [x, y, z], each within the range of a float");
    return fallback;
  }
  return out;
}

// Accepts a single colour, which becomes a constant gradient, or a list of keys. There is no
// fallback parameter, so an absent field is an error.
Engine::ColorGradient JsonReader::Gradient(const char* key) const {
  const nlohmann::json* v = Field(key);
  if (!v) {
    Error(key, "is missing");
    return {};
  }
  Engine::Rgba c;
  if (v->is_string()) {
    if (ParseColor(*v, c)) return Engine::ColorGradient::Constant(c);
    Error(key, "must be a colour or a list of [time, colour] keys");
    return {};
  }
  if (!v->is_array() || v->empty()) {
    Error(key, "must be a colour or a non-empty list of [time, colour] keys");
    return {};
  }
  // A list that is too long is refused whole, unlike in Array, which reads as many entries as
  // allowed.
  if (v->size() > size_t(Limits::kCurveKeys)) {
    Error(key, "has " + std::to_string(v->size()) + " keys, at most " +
                   std::to_string(Limits::kCurveKeys) + " are allowed");
    return {};
  }
  std::vector<Engine::ColorGradient::ColorKey> colors;
  std::vector<Engine::ColorGradient::AlphaKey> alphas;
  for (size_t i = 0; i < v->size(); ++i) {
    const nlohmann::json& k = (*v)[i];
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    // The order matters: the elements are looked at once the entry is known to be a pair. A faulty
    // key is reported and skipped, so the rest of the list still gets checked.
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !ParseColor(k[1], c)) {
      Error(where.c_str(), "must be [time, \"#rrggbbaa\"]");
      continue;
    }
    const double t = k[0].get<double>();
    if (!(t >= 0.0 && t <= 1.0)) {
      Error(where.c_str(), "has time " + Describe(t) + ", must be between 0 and 1");
      continue;
    }
    // Each entry is split into a colour key and an alpha key at the same time: [0.5, "#ff000080"]
    // gives red at 0.5 and an alpha of about 0.5 at 0.5.
    colors.push_back({float(t), c.R, c.G, c.B});
    alphas.push_back({float(t), c.A});
  }
  return Engine::ColorGradient(std::move(colors), std::move(alphas));
}

// Returns a usable reader in every case. After an error it has no node, so its fields count as
// absent, while its path still names the place in the file.
JsonReader JsonReader::Object(const char* key) const {
  const nlohmann::json* v = Field(key);
  if (!v) {
    Error(key, "is missing");
    return JsonReader(*_report, _file, nullptr, FieldPath(key));
  }
  if (!v->is_object()) {
    Error(key, "must be an object { ... }, not " + std::string(v->type_name()));
    return JsonReader(*_report, _file, nullptr, FieldPath(key));
  }
  return JsonReader(*_report, _file, v, FieldPath(key));
}

std::vector<JsonReader> JsonReader::Array(const char* key, bool required, int maxCount) const {
  std::vector<JsonReader> out;
  const nlohmann::json* v = Field(key);
  if (!v) {
    if (required) Error(key, "is missing");
    return out;
  }
  if (!v->is_array()) {
    Error(key, "must be a list [ ... ], not " + std::string(v->type_name()));
    return out;
  }
  size_t count = v->size();
  // With a limit of 10, a list of 12 gives one error and readers for entries 0 to 9. The entries'
  // own types are not checked here.
  if (count > size_t(maxCount)) {
    Error(key, "has " + std::to_string(count) + " entries, at most " + std::to_string(maxCount) +
                   " are allowed; the rest are not read");
    count = size_t(maxCount);
  }
  out.reserve(count);
  for (size_t i = 0; i < count; ++i)
    out.emplace_back(*_report, _file, &(*v)[i], FieldPath(key) + "[" + std::to_string(i) + "]");
  return out;
}

void JsonReader::Only(std::initializer_list<const char*> known) const {
  if (!IsObject()) return;
  // A file full of stray fields says so in a few lines, not one line per field.
  constexpr int kShown = 10;
  int unknown = 0;
  for (auto it = _node->begin(); it != _node->end(); ++it) {
    bool found = false;
    for (const char* k : known)
      if (it.key() == k) found = true;
    if (found) continue;
    // Goes on counting after the tenth so that the closing line is right: 13 unknown fields give
    // ten lines and "has 3 more".
    if (++unknown > kShown) continue;
    const std::string& name = it.key();
    // An empty name or one with control characters is quoted before it enters the report. The cast
    // keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as control
    // characters.
    bool plain = !name.empty();
    for (const char ch : name)
      plain = plain && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f;
    Error(plain ? name.c_str() : Quote(name).c_str(), "is not a known field");
  }
  if (unknown > kShown)
    Error(nullptr, "has " + std::to_string(unknown - kShown) + " more fields that are not known");
}

}  // namespace Content
