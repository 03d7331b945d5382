/*
 * Keeps errors and warnings in two separate lists, in the order they were reported, and joins an
 * entry into the one line of text that HasError searches.
 */
#include "content/ContentReport.h"

namespace Content {

std::string ContentReport::Entry::ToString() const {
  std::string text = File;
  // An empty path is left out with its separator, giving "file: message".
  if (!Path.empty()) text += ": " + Path;
  text += ": " + Message;
  return text;
}

void ContentReport::Error(std::string file, std::string path, std::string message) {
  _errors.push_back({std::move(file), std::move(path), std::move(message)});
}

void ContentReport::Warning(std::string file, std::string path, std::string message) {
  _warnings.push_back({std::move(file), std::move(path), std::move(message)});
}

bool ContentReport::HasError(const std::string& fragment) const {
  for (const Entry& e : _errors)
    if (e.ToString().find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace Content
