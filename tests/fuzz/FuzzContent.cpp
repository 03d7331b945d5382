// One data file of a content folder from bytes. The first byte picks the file (its low bits) and
// whether the whole folder is loaded with the checks across files (its top bit); the rest is the
// file. The other files are the shipped ones, in a scratch copy of the content folder. A whole
// folder that passes is turned into the game's templates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "engine/Core/Log.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path Root;
  Scratch() {
    Engine::Log::SetConsoleEnabled(false);
    Root = fs::temp_directory_path() / ("fuzz-content-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::copy(Content::ContentLoader::DefaultRoot(), Root, fs::copy_options::recursive);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

void Write(const fs::path& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const auto& files = Content::ContentLoader::DataFiles();
  const std::string& file = files[size_t(data[0] & 0x7f) % files.size()];
  const bool whole = (data[0] & 0x80) != 0;
  const fs::path path = scratch.Root / file;
  const fs::path shipped = Content::ContentLoader::DefaultRoot() / file;
  Write(path, reinterpret_cast<const char*>(data + 1), size - 1);

  Content::ContentSet content;
  Content::ContentReport report;
  bool ok = false;
  if (whole) {
    ok = Content::ContentLoader::Load(scratch.Root, content, report);
  } else {
    Content::ContentLoader::LoadFile(scratch.Root, file, content, report);
    ok = !report.HasErrors();
  }
  if (ok == report.HasErrors()) std::abort();  // the result and the report must agree
  for (const auto& e : report.Errors())
    if (e.File.empty() || e.Message.empty()) std::abort();  // every fault names its file
  // Content the checker passes must make its templates.
  if (whole && ok) {
    const Content::GameContent templates(std::move(content));
    if (templates.MazeTemplates().empty()) std::abort();
  }

  std::error_code ec;
  fs::copy_file(shipped, path, fs::copy_options::overwrite_existing, ec);
  return 0;
}
