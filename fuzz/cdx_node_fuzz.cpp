// Feeds arbitrary bytes to the CDX page reader and to a whole index file:
// every outcome must be a decoded page or an Error, never a crash. Input: a
// key length byte, a fill byte (odd: blank), then the page or file bytes.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "xbase/cdx.h"
#include "xbase/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int keyLength = data[0] % 241 + (data[0] == 0 ? 1 : 0);
  char fill = (data[1] & 1) ? ' ' : '\0';
  uint8_t page[512] = {};
  std::memcpy(page, data + 2, std::min<size_t>(size - 2, sizeof page));
  try {
    xbase::CdxNode n;
    n.decode(page, keyLength, fill, "fuzz.cdx");
    uint8_t again[512];
    if (n.fits() && n.encode(again)) {
      xbase::CdxNode m;
      m.decode(again, keyLength, fill, "fuzz.cdx");
      if (m.keys != n.keys || m.recnos != n.recnos) __builtin_trap();
    }
  } catch (const xbase::Error&) {
  }
  // The same bytes as a whole file.
  char path[] = "/tmp/cdx_fuzz_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  (void)!write(fd, data + 2, size - 2);
  close(fd);
  try {
    auto f = xbase::CdxFile::open(path);
    f->check();
    for (const auto& name : f->tagNames()) {
      xbase::CdxTag* t = f->tag(name);
      t->count();
      auto c = t->lowerBound("A");
      t->prev(c);
      t->insert("fuzz", 7);
      t->erase("fuzz", 7);
    }
  } catch (const xbase::Error&) {
  }
  unlink(path);
  return 0;
}
