#include "engine/Storage/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Storage/DataFolder.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string ErrnoText(int error) { return std::strerror(error); }

// nlohmann's messages start with "[json.exception.parse_error.101] "; the player-facing log does
// not need the tag.
std::string ParseMessage(const std::exception& e) {
  std::string message = e.what();
  if (!message.empty() && message.front() == '[') {
    const size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

std::string Describe(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  switch (value.type()) {
    case Json::value_t::number_float: return "a fraction (" + text + ")";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer out of range (" + text + ")";
    case Json::value_t::string: return "text (" + text + ")";
    case Json::value_t::boolean: return "a boolean (" + text + ")";
    case Json::value_t::null: return "null";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return text;
  }
}

bool ToInt(const Json& value, int& out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  return false;
}

// settings.json.damaged-20250102T030405Z, with -2, -3... if that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = file.filename().string() + ".damaged-" + stamp;
  std::error_code ec;
  std::filesystem::path candidate = file.parent_path() / base;
  for (int n = 2; std::filesystem::exists(candidate, ec) && n < 1000; ++n)
    candidate = file.parent_path() / (base + "-" + std::to_string(n));
  return candidate;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::filesystem::path& path, std::string& out, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    // ENOTDIR: part of the folder path is a file, so there is no settings file to lose.
    return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  }
  out.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder) : _folder(std::move(folder)) {}

SettingsStore& SettingsStore::Shared() {
  static SettingsStore shared;
  return shared;
}

std::filesystem::path SettingsStore::Folder() {
  if (_resolvedFolder.empty()) _resolvedFolder = _folder.empty() ? DataFolder::Path() : _folder;
  return _resolvedFolder;
}

std::filesystem::path SettingsStore::FilePath() {
  std::lock_guard lock(_mutex);
  return Folder() / FileName;
}

void SettingsStore::EnsureLoaded() {
  if (_loaded) return;
  _loaded = true;
  try {
    Load();
  } catch (const std::exception& e) {
    _values.clear();
    Log::Error(std::string("settings: could not load ") + Quoted(Folder() / FileName) + ": " +
               e.what());
  }
}

void SettingsStore::Load() {
  _values.clear();
  _saveBlocked = false;
  const std::filesystem::path file = Folder() / FileName;
  std::string text;
  int error = 0;
  switch (ReadWholeFile(file, text, error)) {
    case ReadResult::Missing: return;
    case ReadResult::Failed:
      _saveBlocked = true;
      Log::Error("settings: cannot read " + Quoted(file) + ": " + ErrnoText(error) +
                 "; it is left as it is and settings will not be saved over it");
      return;
    case ReadResult::Ok: break;
  }

  auto keepAside = [&](bool move) -> std::string {
    const std::filesystem::path aside = AsideName(file);
    std::error_code ec;
    if (move) std::filesystem::rename(file, aside, ec);
    if (!move || ec) {
      ec.clear();
      std::filesystem::copy_file(file, aside, ec);
    }
    if (ec) {
      _saveBlocked = true;
      return "it could not be kept aside (" + ec.message() +
             "), so settings will not be saved over it";
    }
    return "it was kept as " + Quoted(aside);
  };

  Json root;
  std::string damage;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    damage = text.empty() ? "the file is empty" : "not valid JSON: " + ParseMessage(e);
  }
  if (damage.empty() && !root.is_object())
    damage = std::string("expected a JSON object from key to integer, found ") + root.type_name();
  if (!damage.empty()) {
    const std::string where = keepAside(true);
    Log::Error("settings: " + Quoted(file) + " is damaged (" + damage + "); " + where +
               " and settings start empty");
    return;
  }

  std::string badKeys;
  for (const auto& [key, value] : root.items()) {
    int v = 0;
    if (ToInt(value, v)) {
      _values.emplace(key, v);
      continue;
    }
    if (!badKeys.empty()) badKeys += ", ";
    badKeys += "\"" + key + "\" is " + Describe(value);
  }
  if (!badKeys.empty()) {
    const std::string where = keepAside(false);
    Log::Error("settings: " + Quoted(file) + ": ignored keys that are not 32-bit integers (" +
               badKeys + "); " + where + "; the other keys are kept");
    // With the original safe aside, rewrite the file without the bad keys so the next start
    // neither reports them again nor piles up copies.
    if (!_saveBlocked) {
      Json repaired = Json::object();
      for (const auto& [key, value] : _values) repaired[key] = value;
      WriteFile(repaired.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    }
  }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  return it == _values.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  if (it != _values.end())
    it->second = value;
  else
    _values.emplace(std::string(key), value);
}

bool SettingsStore::HasKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  return _values.find(key) != _values.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  const auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
}

void SettingsStore::DeleteAll() {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  _values.clear();
}

void SettingsStore::Reload() {
  std::lock_guard lock(_mutex);
  _loaded = false;
  EnsureLoaded();
}

void SettingsStore::InjectSaveFaultForTesting(SaveFault fault) {
  std::lock_guard lock(_mutex);
  _fault = fault;
}

bool SettingsStore::Save() {
  std::lock_guard lock(_mutex);
  EnsureLoaded();
  try {
    if (_saveBlocked) {
      Log::Error("settings: not saving over " + Quoted(Folder() / FileName) +
                 ", which could not be read or kept aside");
      return false;
    }
    Json root = Json::object();
    for (const auto& [key, value] : _values) root[key] = value;
    return WriteFile(root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  } catch (const std::exception& e) {
    Log::Error("settings: could not save " + Quoted(Folder() / FileName) + ": " + e.what());
    return false;
  }
}

bool SettingsStore::WriteFile(const std::string& text) {
  const std::filesystem::path folder = Folder();
  const std::filesystem::path file = folder / FileName;
  const std::filesystem::path temp = folder / (std::string(FileName) + ".tmp");
  const SaveFault fault = std::exchange(_fault, SaveFault::None);
  auto fail = [&](const std::string& step, int error) {
    ::unlink(temp.c_str());
    Log::Error("settings: could not save " + Quoted(file) + ": " + step + " failed: " +
               ErrnoText(error));
    return false;
  };

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    Log::Error("settings: could not save " + Quoted(file) + ": cannot create the folder: " +
               ec.message());
    return false;
  }

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("creating " + Quoted(temp), errno);
  const size_t size = fault == SaveFault::WhileWriting ? text.size() / 2 : text.size();
  if (!WriteAll(fd, text.data(), size) || fault == SaveFault::WhileWriting) {
    const int error = fault == SaveFault::WhileWriting ? ENOSPC : errno;
    ::close(fd);
    return fail("writing " + Quoted(temp), error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("flushing " + Quoted(temp), error);
  }
  if (::close(fd) != 0) return fail("closing " + Quoted(temp), errno);
  if (fault == SaveFault::BeforeRename) return fail("renaming " + Quoted(temp), EIO);
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("renaming " + Quoted(temp), errno);

  // Without flushing the folder the rename itself may be lost in a power cut.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    Log::Error("settings: saved " + Quoted(file) + " but could not open its folder to flush it: " +
               ErrnoText(errno));
    return false;
  }
  const int synced = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  // Some file systems cannot flush a folder at all; the rename is as durable as they allow.
  if (synced != 0 && error != EINVAL && error != ENOTSUP) {
    Log::Error("settings: saved " + Quoted(file) + " but flushing its folder failed: " +
               ErrnoText(error));
    return false;
  }
  return true;
}

}  // namespace Engine
