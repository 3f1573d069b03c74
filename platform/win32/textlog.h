// The plain-text log both logs use: one line per message written as "%s\n", the file opened for
// appending and closed again for every line. The path is a Linux path used as it stands (the
// caller maps Windows names and creates the folder).
#pragma once
#include <string>

namespace qv {

class TextLog {
 public:
  TextLog() = default;
  explicit TextLog(std::string path) : path_(std::move(path)) {}
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }
  // Empties the file (creates it when missing).
  bool Empty() const;
  // Appends `line` followed by '\n'. Thread-safe.
  bool Write(const std::string& line) const;
  bool Writef(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

 private:
  std::string path_;
};

}  // namespace qv
