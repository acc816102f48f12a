#pragma once
// The return-request search `formbusqreg`: the requests of a period in one
// state, the lines of the one moved to, and what can be done with it: hand
// its number to the processing window, approve it, delete it, or reverse a
// processed one (its return undone on the order lines).
#include <string>

#include "forms/rows.h"
#include "forms/window.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class OptionGroup;
}  // namespace forms
namespace shell {
class Session;
}

namespace returns {

class Formbusqreg : public forms::Window {
 public:
  explicit Formbusqreg(shell::Session& s, QWidget* parent = nullptr);

  // The chosen request: its state and number; empty when none is chosen.
  const std::string& vt_estatus() const { return estatus_; }
  std::string vp_refreg() const;

  void buscarmoped();
  void buscardoped();
  // The reversal of the chosen processed request; true when it went through.
  bool reversarreg();

 private:
  void searchClicked();
  // The request of the row (the current one when -1) becomes the chosen one.
  void choose(int row = -1);
  void unchoose();
  void select();
  void approve();
  void remove();
  void removeRequest(bool byRight);
  char state() const;

  shell::Session& s_;
  forms::MemorySource requests_;
  forms::MemorySource lines_;
  std::string estatus_;

  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::OptionGroup* option_;
  forms::Button* search_;
  forms::Grid* master_;
  forms::Grid* detail_;
  forms::Button* select_;
  forms::Button* approve_;
  forms::Button* delete_;
  forms::Button* quit_;
};

void openFormbusqreg(shell::Session& s, QWidget* from = nullptr);

}  // namespace returns
