#pragma once
// The start-up routine: the error handler first, then the station file, the
// data folder and the company parameters, then the main window and its
// event loop, from which the program ends.

namespace shell {

class Session;

// Runs the program; returns only when it cannot run at all.
int principal(int argc, char** argv);

// The start-up steps with the error handler in place: a failure shows the
// handler's report and ends the program; false then.
bool startUp(Session& s, int argc, char** argv);

}  // namespace shell
