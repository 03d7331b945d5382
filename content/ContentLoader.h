#pragma once
// Loads and checks a content folder (see docs/content.md for its shape). Loading never stops at
// the first fault: every file is read and every fault is reported, so one run of the checker
// shows a designer all that is wrong.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentReport.h"
#include "content/ContentSet.h"

namespace Content {

class ContentLoader {
 public:
  // Radius of the participants the navigation mesh is carved for (the scene's surface uses it).
  static constexpr float kAgentRadius = 0.4f;

  // The content shipped with the game.
  static std::filesystem::path DefaultRoot();

  // True when the content is usable; `out` is then complete. On false, `report` holds the errors
  // and `out` is only partly filled. Once every file is sound, the game's templates are built
  // once and checked for what their components need (TemplateWiring).
  static bool Load(const std::filesystem::path& root, ContentSet& out, ContentReport& report);

  // Loads the one data file `file` (a name of DataFiles()) of `root` into `out`, with none of the
  // checks across files. False when `file` is not a data file's name.
  static bool LoadFile(const std::filesystem::path& root, std::string_view file, ContentSet& out,
                       ContentReport& report);
  // The JSON data files of a content folder, relative to it, in loading order.
  static const std::vector<std::string>& DataFiles();

 private:
  static void LoadInterface(const std::filesystem::path& root, ContentSet& out,
                            ContentReport& report);
  static void LoadLevels(const std::filesystem::path& root, ContentSet& out, ContentReport& report);
  static void LoadMazes(const std::filesystem::path& root, ContentSet& out, ContentReport& report);
  static void LoadMonsters(const std::filesystem::path& root, ContentSet& out,
                           ContentReport& report);
  static void LoadTeams(const std::filesystem::path& root, ContentSet& out, ContentReport& report);
  static void LoadEnvironment(const std::filesystem::path& root, ContentSet& out,
                              ContentReport& report);
  static void LoadPools(const std::filesystem::path& root, ContentSet& out, ContentReport& report);
  static void LoadScene(const std::filesystem::path& root, ContentSet& out, ContentReport& report);
  static void LoadParticipants(const std::filesystem::path& root, ContentSet& out,
                               ContentReport& report);
  static void LoadFootprints(const std::filesystem::path& root, ContentSet& out,
                             ContentReport& report);
  // The limits that span files: enough templates for every configuration, start and finish
  // points for every participant, a portal for every team in use.
  static void CheckLimits(const ContentSet& content, ContentReport& report);
};

}  // namespace Content
