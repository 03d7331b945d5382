/*
 * Turns an event into JSON, stamps it with the UTC time and appends it as one line, opening and
 * closing the file for each event. The steps that touch the disk share one failure handler, which
 * logs only the first of a run of failures.
 */
#include "engine/Analytics/JsonLinesAnalyticsSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "engine/Analytics/AnalyticsEventJson.h"
#include "engine/Core/Log.h"

namespace Engine {
namespace {

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path file)
    : _file(std::move(file)) {}

void JsonLinesAnalyticsSink::Receive(const AnalyticsEvent& event) {
  nlohmann::json j = AnalyticsEventJson::ToJson(event);
  j["time"] = UtcNow();
  const std::string line = AnalyticsEventJson::Dump(j) + "\n";

  auto fail = [&](const std::string& what) {
    if (!_failing) Log::Warning("analytics: cannot write '" + _file.string() + "': " + what);
    _failing = true;
  };
  // With an error_code, a folder that cannot be made is reported through ec instead of thrown.
  std::error_code ec;
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  if (ec) return fail(ec.message());
  const int fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  const ssize_t written = ::write(fd, line.data(), line.size());
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size()))
    return fail(written < 0 ? std::strerror(error) : "short write");
  _failing = false;
}

}  // namespace Engine
