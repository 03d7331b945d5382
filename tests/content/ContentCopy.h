#pragma once
// A copy of the shipped content in a scratch folder, to break one file at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/ContentLoader.h"

namespace ContentTest {

inline std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ContentCopy {
  std::filesystem::path Root;
  explicit ContentCopy(const std::string& name) {
    // The process id keeps test runs of other builds, going at the same time, out of this copy.
    Root = std::filesystem::temp_directory_path() /
           ("shard-content-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Root);
    std::filesystem::copy(Content::ContentLoader::DefaultRoot(), Root,
                          std::filesystem::copy_options::recursive);
  }
  ~ContentCopy() { std::filesystem::remove_all(Root); }
  void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = Read(Root / file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    Write(file, text);
  }
  void Write(const std::string& file, const std::string& text) {
    std::ofstream(Root / file, std::ios::binary | std::ios::trunc) << text;
  }
};

}  // namespace ContentTest
