#pragma once
// Taking the numbers that documents carry so that two stations never obtain
// the same one: a number is taken and the row that uses it is written under
// one lock. Every station of this system takes that lock the same way.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/table.h"

namespace model {

using Row = std::vector<std::pair<std::string, xbase::Value>>;

// The numbering lock of one table file, held by this object. It is a
// byte-range lock past every offset the xBase engines use, so it excludes
// only other numberers of the same file, never a reader, a writer or an append.
class NumberLock {
 public:
  // Waits up to timeoutMs for the lock; throws Error(kFileLocked) naming the file.
  explicit NumberLock(const xbase::Table& table, int timeoutMs = 10000);
  ~NumberLock();
  NumberLock(const NumberLock&) = delete;
  NumberLock& operator=(const NumberLock&) = delete;

 private:
  int fd_ = -1;
};

// The value of `field` in the last row not marked deleted, in the order the
// rows were added, plus 1; 1 when there is none. Shown only: it reserves nothing.
int64_t nextNumber(xbase::Table& table, std::string_view field);
// Appends `row` with `field` set to nextNumber(), under the numbering lock; the
// new row becomes current. Returns the number stored.
int64_t appendNumbered(xbase::Table& table, std::string_view field, Row row);

// Deliveries (MENTREGA): the next delivery number, and the delivery stored with it.
inline int64_t nextDeliveryNumber(xbase::Table& mentrega) { return nextNumber(mentrega, "NUMENT"); }
inline int64_t appendDelivery(xbase::Table& mentrega, Row row) {
  return appendNumbered(mentrega, "NUMENT", std::move(row));
}

// The counters of the counters record (NUMEROS).
enum class Counter { OrderRequest, Return, Departure };  // noped, nregreso, nsalreg
const char* counterField(Counter c);

// The counter's value plus 1, as a window shows it before the save; reserves nothing.
int64_t peekCounter(xbase::Table& numeros, Counter c);
// Takes the next value: under the numbering lock and the counters row's lock,
// reads the counter, writes it back raised by 1, then calls `use` with the
// new value (to write the row that carries it) before either lock is let go.
// When `use` throws, the number stays taken and unused. Throws Error naming
// the file when the table holds no row or the row stays locked by another.
int64_t takeCounter(xbase::Table& numeros, Counter c,
                    const std::function<void(int64_t)>& use = {});
// The same for a counter kept in any row of any table (a category's product sequence).
int64_t takeRowCounter(xbase::Table& table, uint32_t recno, std::string_view field,
                       const std::function<void(int64_t)>& use = {});

}  // namespace model
