#pragma once
// Where a failure happened, as the error report names it: the window or
// procedure, the step in words and the line of the code. Each marked step an
// exception unwinds through offers its place; the innermost one is kept until
// the error is reported.
#include <functional>
#include <optional>
#include <string>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace xbase {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Where the standard library has no source_location (clang 14 over libstdc++ 12,
// which the fuzz targets build with), only the line is kept.
struct SourceLocation {
  static constexpr SourceLocation current(unsigned line = __builtin_LINE()) noexcept {
    SourceLocation l;
    l.line_ = line;
    return l;
  }
  constexpr unsigned line() const noexcept { return line_; }
  unsigned line_ = 0;
};
#endif

struct Place {
  std::string program;  // the window or procedure
  std::string step;     // "Load", "cmdGrabar.Click" ...
  int line = 0;
  // A window that failed in its Load before it had its name, known by its
  // caption: the step that opened it, if one names it, gives the name.
  bool unnamed = false;
};

class Step {
 public:
  Step(const char* program, const char* step, SourceLocation where = SourceLocation::current());
  // For places whose names are worked out only when an exception leaves them
  // (the names of windows and controls).
  explicit Step(std::function<Place()> describe);
  ~Step();
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  const char* program_ = nullptr;
  const char* step_ = nullptr;
  int line_ = 0;
  std::function<Place()> describe_;
  int uncaught_;
};

// Keeps a place for the error being handled unless an inner one was kept.
void offerPlace(Place p);
// The place of the error being reported, once; forgets it.
std::optional<Place> takeFailedPlace();

}  // namespace xbase
