#pragma once
// Making installations: the station file, the company parameters, the
// counters record and every table with its tags, empty, filled with a demo,
// or large for benchmarks.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace model {

struct Installation {
  std::filesystem::path start;    // holds tablas/rutafile
  std::filesystem::path data;     // default: START/datos
  std::filesystem::path central;  // default: START/central
  std::filesystem::path temp;     // default: START/temp
  int garita = 1;
  std::string port;               // default: the file START/impresora.txt
  std::string user, password;     // a first user holding the returns right, when user is not empty
};

// The installation with its empty folders and port given their defaults, all absolute.
Installation withDefaults(Installation inst);

// The path of a table of the schema in an installation (its first folder when it has two).
std::filesystem::path tablePath(const Installation& inst, const std::string& table);

// Creates a new empty installation. The system's own tables must not exist
// yet: an installation holding one is refused, naming it, and nothing is
// written. The other programs' tables are created where missing; those that
// are there must hold the fields this system reads. Throws xbase::Error.
void createInstallation(const Installation& inst, std::ostream* log = nullptr);

// A new installation filled with Spanish demo data (see docs/data-model.md).
void createDemo(const Installation& inst, std::ostream* log = nullptr);

// A new installation with `invoices` invoices of `linesPerInvoice` lines each,
// a pending order for each invoice and deliveries for some, and the demo's
// users unless a first user is given. Rows are appended to untagged tables
// and the tags built once at the end.
void createLarge(const Installation& inst, int invoices, int linesPerInvoice = 10,
                 std::ostream* log = nullptr);

// Every table file of an installation, for checkers.
std::vector<std::filesystem::path> installationTables(const Installation& inst);

// A folder as a station file writes it, as a folder of this machine: blanks
// trimmed, backslashes read as "/", a drive letter dropped (the rest is read
// from the root), each folder found without regard to case as far as it
// exists, and an unrooted folder taken under the start folder. An empty text
// is the start folder itself.
std::filesystem::path stationFolder(const std::filesystem::path& start, std::string_view written);

// Rebuilds the index tags of every table of the installation started from
// `start` (its folders as its station file names them): the tags the data
// model gives each table, and any other tag the table's index still defines.
// Tells on log what it rebuilt and what it could not; returns the number of
// tables it could not repair. Throws xbase::Error when the station file cannot be read.
int repairInstallation(const std::filesystem::path& start, std::ostream& log);

}  // namespace model
