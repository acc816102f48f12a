#include "model/numbers.h"

#include <charconv>

#include "xbase/error.h"

namespace model {
namespace {

std::string zeroPad(std::string_view s, size_t width) {
  std::string out;
  if (s.size() < width) out.assign(width - s.size(), '0');
  out.append(s);
  return out;
}

}  // namespace

std::string_view trimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string normalizeDocumentNumber(std::string_view typed) {
  std::string_view t = trimBlanks(typed);
  if (!t.empty() && (t[0] == 'O' || t[0] == 'o')) return "O" + zeroPad(trimBlanks(t.substr(1)), 7);
  return zeroPad(t, 8);
}

bool isOrderNumber(std::string_view stored) { return !stored.empty() && stored[0] == 'O'; }

std::string normalizeReceiptNumber(std::string_view typed) {
  std::string_view t = trimBlanks(typed);
  if (t.substr(0, 2) == "QT") t = trimBlanks(t.substr(2));
  return "QT" + zeroPad(t, 6);
}

std::string linkKey(std::string_view orderNumber, int line) {
  if (line < 0 || line > 999)
    throw xbase::Error(xbase::kInvalidArgument,
                       "Line " + std::to_string(line) + " of order " + std::string(orderNumber) +
                           " does not fit a link key (0 to 999)");
  std::string key(orderNumber.substr(0, 8));
  key.resize(8, ' ');
  std::string n = std::to_string(line);
  key.append(3 - n.size(), ' ');
  key += n;
  return key;
}

std::string padProductCode(std::string_view typed) {
  size_t dash = typed.find('-');
  if (dash == std::string_view::npos) return std::string(trimBlanks(typed));
  return zeroPad(trimBlanks(typed.substr(0, dash)), 3) + "-" +
         zeroPad(trimBlanks(typed.substr(dash + 1)), 6);
}

std::string productCode(std::string_view categoryCode, int64_t sequence) {
  return std::string(categoryCode) + "-" + zeroPad(std::to_string(sequence), 6);
}

std::string nextCategoryCode(std::string_view lastCode) {
  std::string_view t = trimBlanks(lastCode);
  int64_t n = 0;
  std::from_chars(t.data(), t.data() + t.size(), n);
  return zeroPad(std::to_string(n + 1), 3);
}

std::string counterText(int64_t value) { return zeroPad(std::to_string(value), 8); }

}  // namespace model
