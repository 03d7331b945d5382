#pragma once
// What loading found wrong. Every entry names the file, the place inside it and the fault, so a
// designer can go straight to the line without reading code.
#include <string>
#include <vector>

namespace Content {

class ContentReport {
 public:
  struct Entry {
    std::string File;  // relative to the content folder, e.g. "levels.json"
    std::string Path;  // inside the file, e.g. "levels[3].portalDatas" or "line 5, column 7"
    std::string Message;
    std::string ToString() const;
  };

  void Error(std::string file, std::string path, std::string message);
  void Warning(std::string file, std::string path, std::string message);

  bool HasErrors() const { return !_errors.empty(); }
  const std::vector<Entry>& Errors() const { return _errors; }
  const std::vector<Entry>& Warnings() const { return _warnings; }
  // True when some error's text contains `fragment` (tests and tools look errors up this way).
  bool HasError(const std::string& fragment) const;

 private:
  std::vector<Entry> _errors;
  std::vector<Entry> _warnings;
};

}  // namespace Content
