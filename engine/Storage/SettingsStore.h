#pragma once
// The player's persistent settings: integers by key, kept in settings.json (a JSON object from
// key to integer) in the data folder (see DataFolder.h). Changes stay in memory until Save().
//
// The file is read on first use. A missing file is an empty store. A file that cannot be used
// (not JSON, not an object, cut short, a NUL byte anywhere, a number beyond double range, values
// nested more than 32 deep) is reported once in the log, moved aside as
// settings.json.damaged-<UTC time> so nothing is lost, and the store starts empty. A key whose
// value is not a 32-bit integer (a fraction, text, an integer out of range, an array) or that is
// given twice is reported and left out (of a repeated key the last value holds), the other keys
// are kept, and a copy of the file is kept aside the same way before the file is rewritten. A file
// that exists but cannot be read, or whose copy cannot be made, is left alone and never saved over.
//
// Save() is atomic: the new content goes to settings.json.tmp in the same folder, is flushed to
// disk, renamed over settings.json, and the folder is flushed; an interrupted save leaves the old
// file or the new one, never a mix. Nothing here throws; failures are logged and reported as false.
// Threads: any thread (calls are serialised); the game uses it from the main thread.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class SettingsStore {
 public:
  static constexpr std::string_view kFileName = "settings.json";

  // A store whose file lives in `folder`; with an empty folder, in DataFolder::Path() as it is
  // when the store is first used.
  explicit SettingsStore(std::filesystem::path folder = {});

  // The store the game uses, in the data folder. Set the data folder before first using it.
  static SettingsStore& Shared();

  int GetInt(std::string_view key, int defaultValue = 0);
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every key to disk. False (and a logged error naming the file and the step that
  // failed) when the file could not be written; the values stay in memory for the next try.
  bool Save();
  // What the last Save() could not do, as logged; empty when it succeeded or none was tried.
  std::string LastSaveError();
  // The value the file on disk holds for `key`, as read at load and written by saves that got
  // as far as replacing the file; nothing when the key is not there or the file's content is
  // unknown (it could not be read). GetInt() differs from it while changes are unsaved.
  std::optional<int> SavedInt(std::string_view key);
  // Forgets unsaved changes and reads the file again (tests use it as a restart).
  void Reload();
  std::filesystem::path FilePath();

  // Makes the next Save() fail at the given point, as a full disk or a crash would.
  enum class SaveFault { None, WhileWriting, BeforeRename };
  void InjectSaveFaultForTesting(SaveFault fault);

 private:
  void EnsureLoaded();
  void Load();
  using Values = std::map<std::string, int, std::less<>>;
  bool WriteFile(const std::string& text, const Values& values);
  bool SaveFailed(std::string message);
  std::filesystem::path Folder();

  std::recursive_mutex _mutex;
  std::filesystem::path _folder;
  std::filesystem::path _resolvedFolder;
  Values _values;
  Values _onDisk;
  bool _onDiskKnown = true;
  std::string _lastSaveError;
  bool _loaded = false;
  bool _saveBlocked = false;  // the file on disk could not be read and must not be replaced
  SaveFault _fault = SaveFault::None;
};

}  // namespace Engine
