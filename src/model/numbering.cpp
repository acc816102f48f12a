#include "model/numbering.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "xbase/error.h"

namespace model {
namespace {

// Past every offset a 32-bit xBase engine can lock (header, records, whole file).
constexpr off_t kNumberLockOffset = 0x100000000LL;

std::string fileOf(const xbase::Table& t) { return t.path().string(); }

// The last row not marked deleted, in physical order; 0 when there is none.
uint32_t lastLiveRow(xbase::Table& t) {
  for (uint32_t n = t.recordCount(); n > 0; --n)
    if (t.go(n) && !t.deleted()) return n;
  return 0;
}

uint32_t firstLiveRow(xbase::Table& t) {
  uint32_t count = t.recordCount();
  for (uint32_t n = 1; n <= count; ++n)
    if (t.go(n) && !t.deleted()) return n;
  return 0;
}

int64_t numberIn(const xbase::Table& t, std::string_view field) {
  xbase::Value v = t.get(field);
  if (v.isNull()) return 0;
  return static_cast<int64_t>(std::llround(v.num()));
}

uint32_t countersRow(xbase::Table& numeros) {
  uint32_t row = firstLiveRow(numeros);
  if (row == 0)
    throw xbase::Error(xbase::kEndOfFile, "The counters table " + fileOf(numeros) + " holds no row");
  return row;
}

// Raises a counter field of one row under that row's lock and lets `use` write
// what carries the new value before the lock goes. The caller holds the numbering lock.
int64_t bumpRow(xbase::Table& table, uint32_t recno, std::string_view field,
                const std::function<void(int64_t)>& use) {
  bool held = table.isLocked(recno);
  if (!held && !table.lock(recno))
    throw xbase::Error(xbase::kRecordInUse, "Row " + std::to_string(recno) + " of " + fileOf(table) +
                                                " is locked by another station");
  struct Release {
    xbase::Table& t;
    uint32_t r;
    bool keep;
    ~Release() {
      if (!keep) t.unlock(r);
    }
  } release{table, recno, held};
  if (!table.go(recno))
    throw xbase::Error(xbase::kRecordOutOfRange,
                       "Row " + std::to_string(recno) + " of " + fileOf(table) + " does not exist");
  int64_t n = numberIn(table, field) + 1;
  table.set(field, xbase::Value(n));
  if (use) use(n);
  return n;
}

}  // namespace

NumberLock::NumberLock(const xbase::Table& table, int timeoutMs) {
  fd_ = ::open(table.path().c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0)
    throw xbase::Error(xbase::kAccessDenied, "Cannot open " + fileOf(table) + " to take a number");
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kNumberLockOffset;
  fl.l_len = 1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int wait = 1;; wait = std::min(wait * 2, 20)) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return;
    int err = errno;
    bool busy = err == EAGAIN || err == EACCES || err == EINTR;
    if (!busy || std::chrono::steady_clock::now() > deadline) {
      ::close(fd_);
      fd_ = -1;
      throw xbase::Error(xbase::kFileLocked,
                         "Another station keeps the numbering of " + fileOf(table) + " locked");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
}

NumberLock::~NumberLock() {
  if (fd_ >= 0) ::close(fd_);  // the only descriptor of its description: the lock goes with it
}

int64_t nextNumber(xbase::Table& table, std::string_view field) {
  uint32_t last = lastLiveRow(table);
  return last == 0 ? 1 : numberIn(table, field) + 1;
}

int64_t appendNumbered(xbase::Table& table, std::string_view field, Row row) {
  NumberLock lock(table);
  int64_t n = nextNumber(table, field);
  std::erase_if(row, [&](const auto& kv) { return kv.first == field; });
  row.emplace_back(std::string(field), xbase::Value(n));
  table.append(row);
  return n;
}

const char* counterField(Counter c) {
  switch (c) {
    case Counter::OrderRequest: return "NOPED";
    case Counter::Return: return "NREGRESO";
    case Counter::Departure: return "NSALREG";
  }
  return "";
}

int64_t peekCounter(xbase::Table& numeros, Counter c) {
  countersRow(numeros);
  return numberIn(numeros, counterField(c)) + 1;
}

int64_t takeCounter(xbase::Table& numeros, Counter c, const std::function<void(int64_t)>& use) {
  NumberLock lock(numeros);
  return bumpRow(numeros, countersRow(numeros), counterField(c), use);
}

int64_t takeRowCounter(xbase::Table& table, uint32_t recno, std::string_view field,
                       const std::function<void(int64_t)>& use) {
  NumberLock lock(table);
  return bumpRow(table, recno, field, use);
}

}  // namespace model
