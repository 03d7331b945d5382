#pragma once
// The engine log. Lines go to every sink in the order sinks were added; the console sink is on by
// default and can be silenced (tests and headless runs do). Safe to call from job threads.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // Returns an id for RemoveSink. Sinks must not write to the log themselves.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  static void SetConsoleEnabled(bool enabled);
  static void SetConsoleMinimumLevel(LogLevel level);
};

// Collects every line written while it lives (tests use it to assert on log output).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex _mutex;
  std::vector<std::string> _lines;
  int _sink = -1;
};

}  // namespace Engine
