#pragma once
// What start-up reads before the main window opens: the start folder, the
// station file tablas/rutafile and the company parameters PARAMET.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/session.h"

namespace shell {

// The folder named as the first argument, otherwise the current folder; absolute.
std::filesystem::path startFolder(int argc, char** argv);

// A folder as a station file writes it, as a folder of this machine: blanks
// trimmed, backslashes read as "/", a drive letter dropped (the rest is read
// from the root), each folder found without regard to case as far as it
// exists, and an unrooted folder taken under the start folder. An empty text
// is the start folder itself.
std::filesystem::path stationFolder(const std::filesystem::path& start, std::string_view written);

// The temp folder with a separator appended, even when it already ends in
// one (a doubled separator still names the folder here).
std::string tempFolder(const std::filesystem::path& start, std::string_view written);

// Reads the first row not marked deleted of START/tablas/rutafile into the
// globals, then closes the table. Throws xbase::Error naming the file when the
// folder or the table is missing or holds no row.
void readStation(Session& s);

// Makes datapath_ the default folder of the session's tables; throws
// xbase::Error when that folder cannot be reached.
void enterDataFolder(Session& s);

// Reads the first row not marked deleted of PARAMET (the one already open, or
// the file of the data folder) into the globals, builds corriente_, and closes it.
void readParamet(Session& s);

// The start-up steps after the error handler is in place: the start folder,
// the station file, the data folder, PARAMET. Throws xbase::Error on any failure.
void startSession(Session& s, int argc, char** argv);

}  // namespace shell
