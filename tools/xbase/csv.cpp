#include "csv.h"

#include <stdexcept>

namespace xbase_tool {

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csvField(fields[i]);
  }
  return out + "\n";
}

bool readCsvRecord(std::istream& in, std::vector<std::string>& out, int& line) {
  out.clear();
  int c = in.get();
  if (c == EOF) return false;
  ++line;
  int start = line;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (;; c = in.get()) {
    if (c == EOF) {
      if (quoted) throw std::runtime_error("line " + std::to_string(start) + ": a quote is never closed");
      break;
    }
    char ch = char(c);
    if (quoted) {
      if (ch == '"') {
        if (in.peek() == '"') {
          in.get();
          field += '"';
        } else {
          quoted = false;
        }
      } else {
        if (ch == '\n') ++line;
        field += ch;
      }
      continue;
    }
    if (ch == '"' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (ch == ',') {
      out.push_back(field);
      field.clear();
      wasQuoted = false;
    } else if (ch == '\n') {
      break;
    } else if (ch == '\r' && in.peek() == '\n') {
      // CRLF line end
    } else {
      field += ch;
    }
  }
  out.push_back(field);
  return true;
}

}  // namespace xbase_tool
