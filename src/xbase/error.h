#pragma once
// Errors of the table engine: an exception with an xBase-style error number and
// a message that names the file or expression concerned.
#include <stdexcept>
#include <string>

namespace xbase {

// Numbers follow the classic xBase runtime errors, so the global error handler
// reports what users of the other programs of the installation know.
enum ErrorCode : int {
  kFileNotFound = 1,
  kFileInUse = 3,
  kEndOfFile = 4,
  kRecordOutOfRange = 5,
  kDataTypeMismatch = 9,
  kSyntaxError = 10,
  kInvalidArgument = 11,
  kVariableNotFound = 12,
  kAliasNotFound = 13,
  kNotATable = 15,
  kIndexMismatch = 19,
  kFieldNotFound = 47,
  kMemoCorrupt = 41,
  kUnknownFunction = 1,  // "file does not exist": what xBase says of an unknown function
  kTableCorrupt = 2091,
  kIndexCorrupt = 114,
  kRecordInUse = 109,
  kFileLocked = 108,
  kUniqueViolation = 1884,
  kValueTooLong = 1903,
  kCodePage = 1914,
  kAccessDenied = 1705,
  kIoError = 1104,
  kInternal = 2,
};

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace xbase
