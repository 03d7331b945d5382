#pragma once
// Reading the files of a content folder safely: whatever a data file holds, reading it takes
// bounded memory and time, and a map path written in a data file can only reach a regular file
// inside the content folder.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "content/ContentReport.h"

namespace Content {

// Reads a regular file of at most `maxBytes` into `out`. On false, `why` says what is wrong
// ("cannot be read (missing file?)", "is not a regular file", "is 3000000 bytes, ...").
bool ReadDataFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                  std::string& why);

// The file a data file names by `relative` (e.g. a maze map), resolved against `root` with
// symbolic links followed. Empty, with `why` set, when the path is empty, absolute, holds a
// control character, or leads outside the content folder.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                   std::string_view relative, std::string& why);

// Parses the text of a JSON data file (`//` and `/* */` notes allowed, arrays and objects nested
// at most Limits::kJsonDepth deep). On failure, one error naming `file` and the line and column,
// and no value. Every number must fit a double: 1e400 is an error, not infinity.
std::optional<nlohmann::json> ParseJson(std::string_view text, const std::string& file,
                                        ContentReport& report);

// Reads and parses `root`/`file`, which must hold one object at the top.
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& root,
                                           const std::string& file, ContentReport& report);

// `text` in double quotes, with quotes, backslashes and control characters escaped, so that a
// name from a data file prints as one readable line whatever bytes it holds.
std::string Quote(std::string_view text);

}  // namespace Content
