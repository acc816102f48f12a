#include "xbase/place.h"

#include <exception>
#include <utility>

namespace xbase {
namespace {

thread_local std::optional<Place> failed;

}  // namespace

Step::Step(const char* program, const char* step, SourceLocation where)
    : program_(program), step_(step), line_(static_cast<int>(where.line())), uncaught_(std::uncaught_exceptions()) {
  // A step begins only while no exception is on its way: a place still kept
  // belongs to an error that was handled without being reported.
  failed.reset();
}

Step::Step(std::function<Place()> describe)
    : describe_(std::move(describe)), uncaught_(std::uncaught_exceptions()) {
  failed.reset();
}

Step::~Step() {
  if (std::uncaught_exceptions() <= uncaught_) return;
  if (failed) {
    if (failed->unnamed && failed->step == "Load") {
      Place mine = describe_ ? describe_() : Place{program_, step_, line_};
      if (mine.step == "Load") {
        failed->program = mine.program;
        failed->unnamed = false;
      }
    }
    return;
  }
  if (describe_) {
    try {
      failed = describe_();
    } catch (...) {
      failed = Place{};
    }
  } else {
    failed = Place{program_, step_, line_};
  }
}

void offerPlace(Place p) {
  if (!failed) failed = std::move(p);
}

std::optional<Place> takeFailedPlace() {
  std::optional<Place> p = std::move(failed);
  failed.reset();
  return p;
}

}  // namespace xbase
