// Feeds arbitrary bytes to the header, record and memo readers: a table file
// and its memo file, opened and read whole. Any error must be an xbase::Error.
//   build/fuzz/fuzz/xbase_storage_fuzz -max_total_time=60 NEW_DIR fuzz/corpus/xbase_storage
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "xbase/dbf_format.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path& dir = *new std::filesystem::path([] {
    auto d = std::filesystem::temp_directory_path() / ("xbase-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }());
  return dir;
}

void put(const std::filesystem::path& p, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return;
  if (n) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

}  // namespace

// Input: two bytes giving the length of the table part, the table, then the memo file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  const uint8_t* dbf = data + 2;
  const uint8_t* memo = dbf + split;
  size_t memoSize = size - 2 - split;

  // The pure header and record readers straight over the bytes.
  try {
    auto ph = xbase::parseHeader(dbf, split, "fuzz.dbf");
    xbase::RecordFormat fmt(ph.fields, ph.header.recordLength, "fuzz.dbf");
    xbase::Codec codec(xbase::codePageFromMark(ph.header.codePageMark));
    size_t hl = size_t(ph.header.headerLength), rl = size_t(ph.header.recordLength);
    for (size_t off = hl; off + rl <= split; off += rl)
      for (size_t i = 0; i < fmt.fields().size(); ++i) fmt.decode(int(i), dbf + off, codec, nullptr);
  } catch (const xbase::Error&) {
  }

  // The same through files, memos included, as a table is really opened.
  auto dir = folder();
  put(dir / "f.dbf", dbf, split);
  put(dir / "f.fpt", memo, memoSize);
  put(dir / "f.dbt", memo, memoSize);
  try {
    auto t = xbase::Table::open(dir / "f.dbf");
    uint32_t n = std::min<uint32_t>(t->recordCount(), 64);
    for (uint32_t r = 1; r <= n; ++r) {
      if (!t->go(r)) break;
      for (size_t i = 0; i < t->fields().size(); ++i) {
        try {
          t->get(int(i));
        } catch (const xbase::Error&) {
        }
      }
    }
    for (t->goTop(); !t->eof() && t->recno() <= 64; t->skip()) {
    }
  } catch (const xbase::Error&) {
  }
  return 0;
}
