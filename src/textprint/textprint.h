#pragma once
// Text printouts: fixed-column text composed on a print grid, written in the
// tables' code page to a uniquely named file, copied byte for byte to the
// station's printer port and deleted.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace textprint {

// Rows and columns count from 0. Items are placed on the current row or below
// it; an item left of the current column on the same row is printed over the
// row after a bare carriage return, as continuous-form printers do.
class PrintGrid {
 public:
  // Places text at column col of the row `rowsDown` rows below the current one.
  void put(int rowsDown, int col, std::string_view utf8);
  // Places text at an absolute row (at or below the current row).
  void at(int row, int col, std::string_view utf8);
  // A one-byte control item (15 condensed, 18 normal width).
  void control(int row, int col, char byte) { at(row, col, std::string_view(&byte, 1)); }

  int row() const { return row_; }
  int column() const { return col_; }
  const std::string& text() const { return out_; }  // UTF-8

 private:
  std::string out_;
  int row_ = 0;
  int col_ = 0;
};

// Creates an empty file with a unique 8-character name (letters and digits)
// and the given extension in folder; two stations never get the same name.
std::filesystem::path createUniqueFile(const std::filesystem::path& folder, std::string_view ext = ".txt");

// Where the bytes of a printout go, from the port named in the station file.
struct PortTarget {
  enum Kind { None, Path, Queue } kind = None;
  std::string name;     // device or file path, or the print queue's name
  bool device = false;  // a printer or serial port: written, never created
};

// "LPT1".."LPT9" and "PRN" are the parallel printers /dev/lp0.. (or /dev/usb/lp0..
// where only that exists); "COM1".. the serial ports /dev/ttyS0..; a share
// "\\server\queue" is the print queue "queue"; a path with "/" or "\" is a file
// or device; any other bare name is a print queue.
PortTarget resolvePort(std::string_view port);

// Copies a file to the port byte for byte. Returns why the port did not take
// it (a missing device, a folder that does not exist, a queue lp refuses), or
// an empty text when it did.
std::string copyToPort(const std::filesystem::path& file, std::string_view port);

// Told of each printout a port did not take, with the port as the station file
// names it; the program shows it to the user. Without one it goes to stderr.
using PortFailureHandler = std::function<void(std::string_view port, const std::string& why)>;
void setPortFailureHandler(PortFailureHandler h);

// The whole technique: encodes the grid in the code page, writes it to a new
// unique file of folder (with the given extension), copies it to the port and
// deletes the file. A file that cannot be written throws xbase::Error; a port
// that does not take the printout goes to the port-failure handler, the file
// is deleted all the same and false is returned.
bool print(const PrintGrid& grid, const std::filesystem::path& folder, std::string_view port,
           xbase::CodePage cp, std::string_view ext = ".txt");

}  // namespace textprint
