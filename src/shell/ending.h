#pragma once
// The ends of a run: the exit button, a login without a user, and the error
// handler. Each closes every table and stops the program at once; windows
// open at that moment go with it. Nothing is asked and nothing is saved:
// every change was written when it was made.
#include <functional>

#include "shell/session.h"

namespace shell {

// Closes the session's tables, then stops the process with the code.
void endProgram(Session& s, int code = 0);

// What endProgram does after closing the tables (tests record the end
// instead of stopping); an empty function restores the stop.
void setEnding(std::function<void(int code)> ending);

}  // namespace shell
