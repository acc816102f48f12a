#pragma once
// The rules by which typed document numbers and product codes become the
// stored forms every table is kept under, and the keys built from them. Pure
// functions: no table is read here.
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// A typed invoice or order number in its stored form: "O" + 7 characters for
// an order (first character o or O), otherwise 8 characters for an invoice;
// zero-padded on the left, never cut, other characters kept as typed.
std::string normalizeDocumentNumber(std::string_view typed);
// True when a stored number names an order of ORDEN1/ORDEN2 rather than an invoice.
bool isOrderNumber(std::string_view stored);

// A typed payment receipt number in its stored form "QT" + 6 characters.
std::string normalizeReceiptNumber(std::string_view typed);

// The link key of an order line: the order number in 8 characters, then the
// line number right-aligned in 3. Throws xbase::Error for a line outside 0..999.
std::string linkKey(std::string_view orderNumber, int line);

// A typed product code holding a "-" rebuilt as 3 + "-" + 6 characters,
// zero-padded; a code without "-" is only trimmed.
std::string padProductCode(std::string_view typed);
// The code of a category's next product: category code, "-", sequence in 6 digits.
std::string productCode(std::string_view categoryCode, int64_t sequence);
// The category code after the highest one so far ("" when there is none).
std::string nextCategoryCode(std::string_view lastCode);

// A counter value as it goes into documents: decimal, zero-padded to 8.
std::string counterText(int64_t value);

// Blanks off both ends, as xBase ALLTRIM does.
std::string_view trimBlanks(std::string_view s);
// Trailing blanks off, as stored fields are padded.
std::string rtrim(std::string_view s);

}  // namespace model
