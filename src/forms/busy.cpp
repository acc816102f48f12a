#include "forms/busy.h"

#include <chrono>

#include "forms/notice.h"

namespace forms {
namespace {

using Clock = std::chrono::steady_clock;

struct State {
  int depth = 0;
  bool up = false;
  Clock::time_point next;
};

State& state() {
  static State s;
  return s;
}

constexpr auto kPatience = std::chrono::milliseconds(500);
constexpr auto kTurn = std::chrono::milliseconds(200);

}  // namespace

Busy::Busy() {
  State& s = state();
  if (s.depth++ == 0) s.next = Clock::now() + kPatience;
}

Busy::~Busy() {
  State& s = state();
  if (--s.depth == 0 && s.up) {
    s.up = false;
    busy(false);
  }
}

void Busy::breathe() {
  State& s = state();
  if (!s.depth) return;
  const auto now = Clock::now();
  if (now < s.next) return;
  s.next = now + kTurn;
  s.up = true;
  busy(true);
}

}  // namespace forms
