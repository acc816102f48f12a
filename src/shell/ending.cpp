#include "shell/ending.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace shell {
namespace {

std::function<void(int)>& ending() {
  static std::function<void(int)> e;
  return e;
}

}  // namespace

void endProgram(Session& s, int code) {
  s.tables.closeAll();
  if (ending()) {
    ending()(code);
    return;
  }
  // At once, from inside whatever window or event is running: no event loop
  // is unwound and no destructor of a window still on the stack runs.
  std::fflush(nullptr);
  std::_Exit(code);
}

void setEnding(std::function<void(int)> e) { ending() = std::move(e); }

}  // namespace shell
