#pragma once
// Long work of a window's own on the windows' thread (a report laid out, a
// loop of seeks): once it has taken half a second the busy cursor comes up
// and the windows are repainted now and then while it goes on, as busy()
// (notice.h) does for queries.
namespace forms {

class Busy {
 public:
  Busy();
  ~Busy();
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

  // Called often by the work; cheap between its turns.
  static void breathe();
};

}  // namespace forms
