// The CDX layer on raw keys: files of an independent writer read here, files
// written here read by Debian's XBase::Index, a randomized run against a model
// with the structural checker, and malformed files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "xbase/cdx.h"
#include "xbase/error.h"

namespace fs = std::filesystem;
using namespace xbase;

namespace {

const fs::path kPeer = "/work/shared/fixtures/peer";

std::vector<std::pair<uint32_t, std::string>> readWalk(const fs::path& p) {
  std::vector<std::pair<uint32_t, std::string>> r;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    r.emplace_back(static_cast<uint32_t>(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
  }
  return r;
}

// The walk of a tag as Debian's XBase::Index sees it.
std::vector<std::pair<uint32_t, std::string>> perlWalk(const fs::path& file, const std::string& tag, char type) {
  fs::path out = fs::temp_directory_path() / ("perlwalk_" + std::to_string(::getpid()) + ".txt");
  std::string cmd = "perl '" VORENTIA_SOURCE_DIR "/tests/xbase/cdx_walk.pl' '" + file.string() + "' '" + tag +
                    "' " + type + " > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto r = readWalk(out);
  fs::remove(out);
  return r;
}

std::string rtrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::vector<std::pair<uint32_t, std::string>> ourWalk(CdxTag& t, char type) {
  std::vector<std::pair<uint32_t, std::string>> r;
  t.walk([&](std::string_view k, uint32_t rec) {
    if (type == 'C') {
      r.emplace_back(rec, rtrim(k));
    } else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", cdxNumericFromKey(k));
      r.emplace_back(rec, buf);
    }
    return true;
  });
  return r;
}

void expectSameWalk(const std::vector<std::pair<uint32_t, std::string>>& ours,
                    const std::vector<std::pair<uint32_t, std::string>>& theirs, char type,
                    const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i].first, theirs[i].first) << what << " entry " << i;
    if (type == 'C')
      ASSERT_EQ(ours[i].second, theirs[i].second) << what << " entry " << i;
    else
      ASSERT_NEAR(std::stod(ours[i].second), std::stod(theirs[i].second), 1e-9) << what << " entry " << i;
  }
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("cdx_test_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::function<bool(std::string&, uint32_t&)> fromVector(const std::vector<std::pair<std::string, uint32_t>>& v) {
  auto i = std::make_shared<size_t>(0);
  return [&v, i](std::string& k, uint32_t& r) {
    if (*i >= v.size()) return false;
    k = v[*i].first;
    r = v[*i].second;
    ++*i;
    return true;
  };
}

}  // namespace

TEST(CdxKey, NumericEncodingOrdersBytesLikeNumbers) {
  struct Case { double v; const char* hex; };
  for (const Case& c : {Case{123.75, "c05ef00000000000"}, Case{0.0, "8000000000000000"},
                        Case{-0.0, "8000000000000000"}, Case{2451545, "c142b42c80000000"},
                        Case{-1, "400fffffffffffff"}}) {
    std::string k = cdxNumericKey(c.v);
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", static_cast<uint8_t>(k[i]));
    EXPECT_STREQ(hex, c.hex) << c.v;
    EXPECT_EQ(cdxNumericFromKey(k), c.v == 0 ? 0.0 : c.v);
  }
  std::vector<double> vals{-1e300, -187.5, -1, -0.001, 0, 1e-9, 1, 2, 187.5, 1e300};
  for (size_t i = 1; i < vals.size(); ++i) EXPECT_LT(cdxNumericKey(vals[i - 1]), cdxNumericKey(vals[i]));
  EXPECT_EQ(cdxKeyOf(Value("ab"), 5), "ab   ");
  EXPECT_EQ(cdxKeyOf(Value("abcdef"), 3), "abc");
  EXPECT_EQ(cdxKeyOf(Value(Date::fromYmd(2000, 1, 1)), 8), cdxNumericKey(2451545));
  EXPECT_EQ(cdxKeyOf(Value(Date()), 8), cdxNumericKey(0));
  EXPECT_EQ(cdxKeyOf(Value(DateTime{2451545, 43200000}), 8), cdxNumericKey(2451545.5));
  EXPECT_EQ(cdxKeyOf(Value(true), 1), "T");
  EXPECT_EQ(cdxKeyLengthOf(Value(1.5)), 8);
  EXPECT_THROW(cdxKeyOf(Value(), 4), Error);
}

// Every tag of the independent writer's file, walked here, against the walk of XBase::Index.
TEST(CdxPeer, TagsOfTheIndependentWriterWalkAsTheirReaderSeesThem) {
  auto f = CdxFile::open(kPeer / "vfp1.cdx", true);
  EXPECT_EQ(f->tagNames(), (std::vector<std::string>{"AMOUNT", "BORN", "NAME", "QTY", "UNAME", "UNIQ"}));
  struct Case { const char* tag; char type; const char* expr; const char* forExpr; bool desc, unique; };
  for (const Case& c : {Case{"NAME", 'C', "NAME", "", false, false}, Case{"AMOUNT", 'N', "AMOUNT", "", false, false},
                        Case{"BORN", 'N', "BORN", "", false, false}, Case{"QTY", 'N', "QTY", "", false, false},
                        Case{"UNAME", 'C', "Upper( NAME )", "OK", true, false},
                        Case{"UNIQ", 'C', "Left( NAME, 8 )", "", false, true}}) {
    CdxTag* t = f->tag(c.tag);
    ASSERT_NE(t, nullptr) << c.tag;
    t->setFill(c.type == 'C' ? ' ' : '\0');
    EXPECT_EQ(t->def().expr, c.expr);
    EXPECT_EQ(t->def().forExpr, c.forExpr);
    EXPECT_EQ(t->def().descending, c.desc) << c.tag;
    EXPECT_EQ(t->def().unique, c.unique) << c.tag;
    EXPECT_TRUE(t->check().empty()) << c.tag << ": " << t->check().front();
    expectSameWalk(ourWalk(*t, c.type), readWalk(kPeer / "tagwalks" / ("vfp1_" + std::string(c.tag) + ".txt")),
                   c.type, c.tag);
  }
  EXPECT_TRUE(f->check().empty());
}

TEST(CdxPeer, SeeksOnTheIndependentWritersFile) {
  auto f = CdxFile::open(kPeer / "vfp1.cdx", true);
  CdxTag& name = *f->tag("name");
  // Exact, partial and soft seeks, forward and from the end, as the table layer makes them.
  auto c = name.lowerBound(std::string("Changed5").append(12, ' '));
  ASSERT_TRUE(c.valid);
  EXPECT_EQ(c.recno, 5u);
  c = name.lowerBound("Added0149");  // partial: Added01490 .. Added01499
  ASSERT_TRUE(c.valid);
  EXPECT_EQ(rtrim(c.key), "Added01490");
  EXPECT_EQ(c.recno, 3000u + 1500u - 1490u);
  c = name.lastAtMost("Added0149");
  EXPECT_EQ(rtrim(c.key), "Added01499");
  c = name.lowerBound("Bz");  // soft: the next key
  ASSERT_TRUE(c.valid);
  EXPECT_EQ(rtrim(c.key), "Changed5");
  name.prev(c);
  EXPECT_EQ(rtrim(c.key), "Added01499");
  EXPECT_FALSE(name.lowerBound("zzz").valid);
  EXPECT_FALSE(name.lastAtMost("@").valid);

  CdxTag& amount = *f->tag("AMOUNT");
  amount.setFill('\0');
  c = amount.lowerBound(cdxNumericKey(-125));
  ASSERT_TRUE(c.valid);
  EXPECT_EQ(cdxNumericFromKey(c.key), -125);
  // Ties in record number order.
  auto n = c;
  amount.next(n);
  EXPECT_LT(c.recno, n.recno);

  auto fox = CdxFile::open(kPeer / "fox2.cdx", true);
  CdxTag& code = *fox->tag("CODE");
  std::vector<uint32_t> recs;
  code.walk([&](std::string_view, uint32_t r) { recs.push_back(r); return true; });
  ASSERT_EQ(recs.size(), 50u);
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(recs[i], 50 - i);
  c = code.lowerBound("C017");
  EXPECT_EQ(c.recno, 51u - 17u);
  CdxTag& val = *fox->tag("VAL");
  val.setFill('\0');
  c = val.lowerBound(cdxNumericKey(0));
  EXPECT_EQ(c.recno, 25u);
}

// Another writer may share fewer leading bytes between keys than it could. A
// leaf of 44 keys that share 7 of 8 bytes, stored whole, fills its page to 4
// bytes; packed as this engine packs it, it has room for many more. Updating
// it must pack it again rather than copy the other writer's layout.
TEST(CdxPeer, AnUpdatePacksALeafThatSharesLessThanItCould) {
  TempDir dir;
  fs::path p = dir.path / "loose.cdx";
  std::vector<std::string> keys;
  for (int i = 0; i < 44; ++i) keys.push_back("AAAAAAA" + std::string(1, char('0' + i)));
  uint32_t root = 0;
  {
    auto f = CdxFile::create(p);
    size_t at = 0;
    CdxTag& t = f->createTag({"L", "L", "", 8, false, false, false, ' '}, [&](std::string& k, uint32_t& r) {
      if (at == keys.size()) return false;
      k = keys[at];
      r = uint32_t(++at);
      return true;
    });
    f->commit();
    uint8_t header[512];
    f->readPage(t.headerOffset(), header);
    std::memcpy(&root, header, 4);
  }
  uint8_t page[512] = {3, 0, 44, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0,
                       0xFF, 0xFF, 0, 0, 0x0F, 0x0F, 16, 4, 4, 3};
  for (int i = 0; i < 44; ++i) {
    page[24 + 3 * i] = uint8_t(i + 1);  // record i + 1, nothing shared, nothing trimmed
    std::memcpy(page + 512 - 8 * (i + 1), keys[size_t(i)].data(), 8);
  }
  {
    std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(root);
    out.write(reinterpret_cast<const char*>(page), sizeof page);
  }
  auto f = CdxFile::open(p);
  f->lockExclusive();
  f->tag("L")->insert("AAAAAB00", 45);  // at the end, sharing 5 bytes: 6 more than the page has left
  f->commit();
  f->unlock();
  auto g = CdxFile::open(p, true);
  EXPECT_EQ(g->tag("L")->count(), 45u);
  EXPECT_TRUE(g->check().empty()) << g->check().front();
}

// Files written here, walked by XBase::Index.
TEST(CdxWrite, BuiltAndUpdatedTagsReadByTheirReader) {
  TempDir dir;
  fs::path p = dir.path / "t.cdx";
  std::vector<std::pair<std::string, uint32_t>> names, nums;
  std::mt19937 rng(7);
  for (uint32_t r = 1; r <= 5000; ++r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "K%05u%s", (r * 7919) % 5000, r % 3 ? "" : " x");
    names.emplace_back(buf, r);
    nums.emplace_back(cdxNumericKey(static_cast<double>(rng() % 2000) - 1000.25), r);
  }
  {
    auto f = CdxFile::create(p);
    f->createTag({"NAME", "NAME", "", 20, false, false, false, ' '}, fromVector(names));
    f->createTag({"AMT", "AMT", "AMT > 0", 8, true, false, false, '\0'}, fromVector(nums));
    f->createTag({"LONG", "NAME+NAME", "", 100, false, false, false, ' '}, fromVector(names));
    f->commit();
  }
  auto f = CdxFile::open(p);
  EXPECT_EQ(f->tagNames(), (std::vector<std::string>{"AMT", "LONG", "NAME"}));
  f->tag("AMT")->setFill('\0');
  // Updates after the build: deletions, reinsertions with higher record numbers, splits.
  CdxTag& name = *f->tag("NAME");
  for (uint32_t r = 1; r <= 5000; r += 2) ASSERT_TRUE(name.erase(names[r - 1].first, r));
  for (uint32_t r = 1; r <= 3000; ++r) name.insert("Z" + std::to_string(r), 70000 + r);  // wider record numbers
  f->commit();
  EXPECT_TRUE(f->check().empty()) << f->check().front();
  for (const char* t : {"NAME", "AMT", "LONG"}) {
    char type = std::string(t) == "AMT" ? 'N' : 'C';
    expectSameWalk(ourWalk(*f->tag(t), type), perlWalk(p, t, type), type, t);
  }
}

// Thousands of inserts and deletes against a model, the checker after each batch.
TEST(CdxRandom, InsertsAndDeletesAgreeWithAModel) {
  TempDir dir;
  fs::path p = dir.path / "r.cdx";
  auto f = CdxFile::create(p);
  CdxTag* t = &f->createTag({"R", "X", "", 60, false, false, false, ' '}, [](std::string&, uint32_t&) { return false; });
  f->commit();
  std::set<std::pair<std::string, uint32_t>> model;
  std::mt19937 rng(12345);
  auto randomKey = [&] {
    // Long keys with shared prefixes and blank tails, so that leaves compress
    // unevenly and the tree grows deep quickly.
    std::string k = "P" + std::to_string(rng() % 7) + std::string(rng() % 20, 'a' + rng() % 3) + std::to_string(rng() % 500);
    k.resize(60, ' ');
    return k;
  };
  int maxDepth = 0;
  uint32_t peakSize = 0;
  for (int batch = 0; batch < 60; ++batch) {
    bool growing = batch < 25 || batch >= 45;
    for (int op = 0; op < 150; ++op) {
      if (model.empty() || (growing ? rng() % 10 < 8 : rng() % 10 < 2)) {
        std::string k = randomKey();
        uint32_t r = rng() % 200000 + 1;
        t->insert(k, r);
        model.emplace(k, r);
      } else if (rng() % 8 == 0) {
        EXPECT_FALSE(t->erase(randomKey(), 999999));
      } else {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        ASSERT_TRUE(t->erase(it->first, it->second));
        model.erase(it);
      }
    }
    if (batch == 44)  // empty it entirely
      while (!model.empty()) {
        ASSERT_TRUE(t->erase(model.begin()->first, model.begin()->second));
        model.erase(model.begin());
      }
    f->commit();
    auto problems = f->check();
    ASSERT_TRUE(problems.empty()) << "batch " << batch << ": " << problems.front();
    maxDepth = std::max(maxDepth, t->depth());
    peakSize = std::max(peakSize, f->fileSize());
    std::vector<std::pair<std::string, uint32_t>> walked;
    t->walk([&](std::string_view k, uint32_t r) { walked.emplace_back(k, r); return true; });
    std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
    ASSERT_EQ(walked, expected) << "batch " << batch;
    // Seeks and backward walks against the model.
    for (int s = 0; s < 20; ++s) {
      std::string k = randomKey().substr(0, rng() % 8 + 1);
      auto c = t->lowerBound(k);
      auto it = model.lower_bound({k, 0});
      ASSERT_EQ(c.valid, it != model.end());
      if (c.valid) {
        ASSERT_EQ(c.key, it->first);
        ASSERT_EQ(c.recno, it->second);
        t->prev(c);
        ASSERT_EQ(c.valid, it != model.begin());
        if (c.valid) {
          ASSERT_EQ(c.recno, std::prev(it)->second);
        }
      }
    }
    // Another reader of the same file sees what was committed, entry by entry
    // (pages are packed again only from their first changed entry on).
    auto g = CdxFile::open(p, true);
    std::vector<std::pair<std::string, uint32_t>> read;
    g->tag("R")->walk([&](std::string_view k, uint32_t r) { read.emplace_back(k, r); return true; });
    ASSERT_EQ(read, expected) << "batch " << batch;
  }
  EXPECT_GE(maxDepth, 3);
  // The pages freed while it shrank were reused while it grew again.
  EXPECT_LE(f->fileSize(), peakSize + 64 * 512u);
}

// Long keys leave room for two keys per interior page: splits must keep the
// tree shallow and every page at least half full in whatever order the keys come.
TEST(CdxLongKeys, SplitsKeepPagesHalfFullAndTheTreeShallow) {
  enum Order { Ascending, Descending, Random };
  struct Case {
    int keyLength;
    uint32_t rows;
    Order order;
    bool filled;  // every byte of the key its own (little to compress), else a short text blank-padded
  } cases[] = {
      {240, 3500, Ascending, false}, {240, 3500, Ascending, true}, {240, 3500, Descending, true},
      {240, 3500, Random, true},     {160, 7000, Ascending, false}, {160, 7000, Ascending, true},
      {160, 7000, Descending, false}, {117, 4000, Ascending, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength) + ", order " + std::to_string(c.order) +
                 (c.filled ? ", filled" : ", padded"));
    TempDir dir;
    fs::path p = dir.path / "long.cdx";
    auto f = CdxFile::create(p);
    CdxTag* t = &f->createTag({"L", "X", "", c.keyLength, false, false, false, ' '},
                              [](std::string&, uint32_t&) { return false; });
    std::vector<uint32_t> order(c.rows);
    for (uint32_t i = 0; i < c.rows; ++i) order[i] = c.order == Descending ? c.rows - i : i + 1;
    if (c.order == Random) std::shuffle(order.begin(), order.end(), std::mt19937(3));
    auto keyOf = [&](uint32_t i) {
      char head[16];
      std::snprintf(head, sizeof head, "%07u", i);
      std::string k = head;
      for (int j = 7; c.filled && j < c.keyLength; ++j) k += char('a' + (i * 31 + uint32_t(j) * 7) % 26);
      k.resize(static_cast<size_t>(c.keyLength), ' ');
      return k;
    };
    for (uint32_t n = 0; n < c.rows; ++n) {
      t->insert(keyOf(order[n]), order[n]);
      if (n % 500 == 499) f->commit();
    }
    f->commit();
    auto problems = f->check();
    ASSERT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(t->count(), c.rows);
    // Keys in order fill the pages they leave behind; random ones leave some
    // interior pages of two-key trees at one key.
    EXPECT_LE(t->depth(), int(std::log2(double(c.rows)) * (c.order == Random ? 1.5 : 1.0)) + 2);
    // Every page below the root at least half full: interior pages by keys,
    // leaves by bytes.
    const int capacity = CdxNode::interiorCapacity(c.keyLength);
    uint8_t raw[512];
    f->readPage(t->headerOffset(), raw);
    uint32_t root = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
    std::vector<uint32_t> level{root};
    while (!level.empty()) {
      std::vector<uint32_t> below;
      for (uint32_t page : level) {
        f->readPage(page, raw);
        CdxNode n;
        n.decode(raw, c.keyLength, ' ', p.string());
        if (page != root && n.leaf()) {
          int freeBytes = raw[12] | raw[13] << 8;
          // Half, give or take the one entry that could not be split.
          EXPECT_GE(2 * (512 - 24 - freeBytes) + c.keyLength + 5, 512 - 24) << "leaf " << page << " of " << n.size();
        } else if (page != root) {
          EXPECT_GE(2 * n.size(), capacity) << "interior page " << page;
        }
        if (!n.leaf()) below.insert(below.end(), n.children.begin(), n.children.end());
      }
      level = std::move(below);
    }
  }
}

TEST(CdxRandom, CursorsSurviveChangesAndOtherWritersAreSeen) {
  TempDir dir;
  fs::path p = dir.path / "c.cdx";
  std::vector<std::pair<std::string, uint32_t>> v;
  for (uint32_t r = 1; r <= 2000; ++r) v.emplace_back("k" + std::to_string(10000 + r), r);
  auto a = CdxFile::create(p);
  a->createTag({"T", "X", "", 12, false, false, false, ' '}, fromVector(v));
  a->commit();
  auto b = CdxFile::open(p);
  CdxTag& ta = *a->tag("T");
  auto c = ta.lowerBound("k11000");
  ASSERT_EQ(c.recno, 1000u);
  ASSERT_TRUE(ta.erase(c.key, c.recno));  // the cursor's own entry goes
  ta.next(c);
  EXPECT_EQ(c.recno, 1001u);
  ta.prev(c);
  EXPECT_EQ(c.recno, 999u);
  a->lockExclusive();
  a->commit();
  a->unlock();
  // b had nothing cached yet of the new state: after refresh it sees the deletion.
  EXPECT_TRUE(b->refresh());
  EXPECT_EQ(b->tag("T")->count(), 1999u);
  EXPECT_FALSE(b->refresh());
  // The lock excludes another opener.
  b->lockShared();
  EXPECT_THROW(a->lockExclusive(2), Error);
  b->unlock();
  a->lockExclusive(2);
  a->unlock();
  // A unique tag keeps the first record per key; a candidate tag refuses a second.
  a->createTag({"U", "X", "", 4, false, true, false, ' '}, fromVector(v));
  EXPECT_EQ(a->tag("U")->count(), 21u);  // k100 .. k120
  EXPECT_EQ(a->tag("U")->lowerBound("k105").recno, 500u);
  a->tag("U")->insert("zz", 5);
  a->tag("U")->insert("zz", 6);
  EXPECT_EQ(a->tag("U")->count(), 22u);
  CdxTagDef cand{"CAND", "X", "", 4, false, false, true, ' '};
  EXPECT_THROW(a->createTag(cand, fromVector(v)), Error);
  std::vector<std::pair<std::string, uint32_t>> one{{"ab", 1}};
  a->createTag(cand, fromVector(one));
  try {
    a->tag("CAND")->insert("ab", 2);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kUniqueViolation);
  }
  a->deleteTag("U");
  a->commit();
  EXPECT_EQ(CdxFile::open(p)->tagNames(), (std::vector<std::string>{"CAND", "T"}));
  EXPECT_TRUE(a->check().empty());
}

// Damaged files: each gives kIndexCorrupt naming the file, never a crash.
TEST(CdxMalformed, DamagedFilesGiveClearErrors) {
  TempDir dir;
  fs::path good = dir.path / "good.cdx";
  std::vector<std::pair<std::string, uint32_t>> v;
  for (uint32_t r = 1; r <= 3000; ++r) v.emplace_back("key" + std::to_string(r * 7), r);
  uint32_t header, root;
  {
    auto f = CdxFile::create(good);
    header = f->createTag({"T", "X", "", 10, false, false, false, ' '}, fromVector(v)).headerOffset();
    f->commit();
  }
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::memcpy(&root, bytes.data() + header, 4);
  // A leaf: the first page after the tag header.
  uint32_t leaf = header + 1024;
  auto put32 = [](std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  std::vector<Case> cases = {
      {"truncated", [](std::string& b) { b.resize(300); }},
      {"directory key length", [](std::string& b) { b[12] = 7; }},
      {"directory root beyond the end", [&](std::string& b) { put32(b, 0, 0x7FFFFE00); }},
      {"tag header out of range", [&](std::string& b) { b.resize(header + 600); }},
      {"tag root misaligned", [&](std::string& b) { put32(b, header, root + 3); }},
      {"tag key length", [&](std::string& b) { b[header + 12] = static_cast<char>(250); }},
      {"root attribute", [&](std::string& b) { b[root] = 9; }},
      {"interior count", [&](std::string& b) { b[root + 2] = 100; }},
      {"child loops to the root", [&](std::string& b) { put32(b, root + 12 + 10 + 4, __builtin_bswap32(root)); }},
      {"leaf layout", [&](std::string& b) { b[leaf + 23] = 0; }},
      {"leaf counts", [&](std::string& b) { b[leaf + 2] = static_cast<char>(200); }},
      {"leaf dup on first entry", [&](std::string& b) { b[leaf + 24 + 2] = static_cast<char>(0xFF); }},
      {"sibling loop", [&](std::string& b) { put32(b, leaf + 8, leaf); }},
      {"free list out of range", [&](std::string& b) { put32(b, 4, 0x10000001); }},
  };
  for (const Case& c : cases) {
    std::string b = bytes;
    c.damage(b);
    fs::path p = dir.path / "bad.cdx";
    {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    bool reported = false;
    try {
      auto f = CdxFile::open(p);
      auto problems = f->check();
      CdxTag* t = f->tag("T");
      if (t) {
        t->count();
        t->lowerBound("key5");
        t->insert("key0", 9999);
        t->erase("key14", 2);
        auto c2 = t->last();
        for (int i = 0; i < 5000 && c2.valid; ++i) t->prev(c2);
      }
      reported = !problems.empty();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kIndexCorrupt) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.cdx"), std::string::npos) << e.what();
      reported = true;
    }
    EXPECT_TRUE(reported) << c.what;
  }
}

namespace {

// A leaf packed by the engine's encoder, as full as it goes, and the page.
struct PackedLeaf {
  CdxNode node;
  uint8_t page[512];
};

PackedLeaf packLeaf(const std::vector<std::string>& keys, const std::vector<uint32_t>& recnos, int keyLength,
                    char fill) {
  PackedLeaf p;
  p.node.attr = 3;
  p.node.keyLength = keyLength;
  p.node.fill = fill;
  for (size_t i = 0; i < keys.size(); ++i) {
    p.node.keys.insert(p.node.keys.end(), keys[i].begin(), keys[i].end());
    p.node.recnos.push_back(recnos[i]);
    p.node.changed();
    if (!p.node.fits()) {
      p.node.keys.resize(p.node.keys.size() - keyLength);
      p.node.recnos.pop_back();
      break;
    }
  }
  EXPECT_TRUE(p.node.encode(p.page));
  return p;
}

// Entry i's duplicate and trailing counts, rewritten in place.
void setCounts(uint8_t* page, int i, int dup, int trail) {
  const int recBits = page[20], dupBits = page[21], nb = page[23];
  uint64_t v = 0;
  for (int b = nb - 1; b >= 0; --b) v = v << 8 | page[24 + i * nb + b];
  v &= (uint64_t{1} << recBits) - 1;
  v |= uint64_t(dup) << recBits | uint64_t(trail) << (recBits + dupBits);
  for (int b = 0; b < nb; ++b) page[24 + i * nb + b] = uint8_t(v >> (8 * b));
}

}  // namespace

TEST(CdxLeaf, FullLeavesOfEveryKeyShapeDecodeToWhatWasPacked) {
  enum Shape { Random, SharedPrefix, AllFill, Same, NoneShared, FillInside };
  struct Case {
    int keyLength;
    char fill;
    uint32_t maxRecno;  // record numbers of 1 to 4 bytes, up to the last a table can hold
    Shape shape;
  };
  std::vector<Case> cases;
  for (int kl : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 64, 240})
    for (Shape s : {Random, SharedPrefix, AllFill, Same, NoneShared, FillInside})
      for (uint32_t maxRecno : {200u, 60000u, 16000000u, 0x03FFFFFFu, 0xFFFFFFFFu})
        for (char fill : {' ', '\0'}) cases.push_back({kl, fill, maxRecno, s});
  std::mt19937 rng(23);
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength) + " fill " + std::to_string(int(c.fill)) +
                 " records " + std::to_string(c.maxRecno) + " shape " + std::to_string(int(c.shape)));
    std::vector<std::string> keys;
    std::vector<uint32_t> recnos;
    for (int i = 0; i < 500; ++i) {
      std::string k(size_t(c.keyLength), c.fill);
      const int used = c.shape == AllFill ? 0 : int(1 + rng() % c.keyLength);
      for (int j = 0; j < used; ++j) {
        switch (c.shape) {
          case SharedPrefix: k[j] = j < used / 2 ? 'p' : char('a' + rng() % 3); break;
          case Same: k[j] = 'x'; break;
          case NoneShared: k[j] = char(0x80 + i % 120 + (j > 0)); break;
          case FillInside: k[j] = rng() % 2 ? c.fill : char(0xE9); break;
          default: k[j] = char(rng());
        }
      }
      if (c.shape == Same) k.assign(size_t(c.keyLength), 'x');
      keys.push_back(k);
      recnos.push_back(i == 7 ? c.maxRecno : uint32_t(1 + rng() % c.maxRecno));
    }
    if (c.shape != NoneShared) std::sort(keys.begin(), keys.end());
    PackedLeaf p = packLeaf(keys, recnos, c.keyLength, c.fill);
    CdxNode d;
    d.decode(p.page, c.keyLength, c.fill, "t.cdx");
    ASSERT_EQ(d.size(), p.node.size());
    ASSERT_TRUE(d.keys == p.node.keys);
    ASSERT_TRUE(d.recnos == p.node.recnos);
    EXPECT_TRUE(d.leaf());
    // As packed here, so what the keys cost is known without packing again.
    p.node.changed();
    ASSERT_TRUE(p.node.fits());
    EXPECT_EQ(d.cost_, p.node.cost_);
    EXPECT_EQ(d.maxRec_, p.node.maxRec_);
    // Decoding again into a node that held a longer page gives the same.
    CdxNode again = std::move(d);
    again.decode(p.page, c.keyLength, c.fill, "t.cdx");
    EXPECT_TRUE(again.keys == p.node.keys);
    // A trailing-count mask wider than its field reaches past the entry's
    // bytes, where nothing is: the same entries.
    p.page[19] = 0xFF;
    CdxNode wide;
    wide.decode(p.page, c.keyLength, c.fill, "t.cdx");
    EXPECT_TRUE(wide.keys == p.node.keys);
    EXPECT_TRUE(wide.recnos == p.node.recnos);
  }
}

// A page that shares or trims less than it could decodes to its keys, with
// its cost left to be worked out.
TEST(CdxLeaf, LeavesPackedLooselyDecodeWithTheirCostUnknown) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int at;  // page offset of bytes rewritten, -1 none
    std::string bytes;
    bool tight;
  };
  std::vector<Case> cases = {
      {"as packed", {"abcdefgh", "zbxxxxxx"}, -1, "", true},
      {"shares a byte it stores", {"abcdefgh", "zbxxxxxx"}, 512 - 16, "abxxxxxx", false},
      {"stores its trailing fill", {"abcdefgh"}, 512 - 8, "abc     ", false},
      {"first byte stored differs", {"abcdefgh", "zbxxxxxx"}, 512 - 16, "qbxxxxxx", true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> recnos(c.keys.size(), 5);
    PackedLeaf p = packLeaf(c.keys, recnos, 8, ' ');
    if (c.at >= 0) std::memcpy(p.page + c.at, c.bytes.data(), c.bytes.size());
    CdxNode d;
    d.decode(p.page, 8, ' ', "t.cdx");
    ASSERT_EQ(d.size(), int(c.keys.size())) << c.what;
    if (c.at >= 0) {
      EXPECT_EQ(d.key(int(c.keys.size()) - 1), c.bytes) << c.what;
    }
    EXPECT_EQ(d.cost_ >= 0, c.tight) << c.what;
    if (c.tight) {
      EXPECT_EQ(d.cost_, 16) << c.what;
    }
  }
}

TEST(CdxLeaf, DamagedCountsAndLayoutsGiveTheirErrors) {
  for (int kl : {8, 20, 40}) {
    std::vector<std::string> keys;
    std::vector<uint32_t> recnos;
    for (int i = 0; i < 300; ++i) {
      std::string k(size_t(kl), ' ');
      // Shares nothing with its neighbours, and ends in three fill bytes.
      for (int j = 0; j < kl - 3; ++j) k[j] = char('a' + (i * 7 + j * 13) % 26);
      keys.push_back(k);
      recnos.push_back(uint32_t(i + 1));
    }
    const PackedLeaf p = packLeaf(keys, recnos, kl, ' ');
    const int n = p.node.size(), last = n - 1;
    struct Case {
      std::function<void(uint8_t*)> damage;
      std::string error;
    };
    std::vector<Case> cases = {
        {[](uint8_t* g) { setCounts(g, 0, 1, 0); }, "leaf entry 0 counts"},
        {[&](uint8_t* g) { setCounts(g, last, kl / 2 + 1, kl / 2); }, "leaf entry " + std::to_string(last) + " counts"},
        {[&](uint8_t* g) { setCounts(g, last, kl, 1); }, "leaf entry " + std::to_string(last) + " counts"},
        {[&](uint8_t* g) { setCounts(g, 0, 0, kl + 1); }, "leaf entry 0 counts"},
        // Every entry stores its trailing fill too: the last ones reach into the entries.
        {[&](uint8_t* g) { for (int i = 0; i < n; ++i) setCounts(g, i, 0, 0); }, "leaf key bytes overlap the entries"},
        {[&](uint8_t* g) { g[2] = uint8_t(n + 1); }, "leaf key bytes overlap the entries"},
        {[](uint8_t* g) { g[23] = 9; }, "leaf node layout"},
        {[](uint8_t* g) { g[23] = 0; }, "leaf node layout"},
        {[](uint8_t* g) { g[20] = 33; }, "leaf node layout"},
        {[](uint8_t* g) { g[21] = g[22] = 8, g[20] = 32, g[23] = 5; }, "leaf node layout"},
        {[](uint8_t* g) { g[2] = 200; }, "leaf node holds 200 keys"},
        {[](uint8_t* g) { g[0] = 4; }, "node attribute 4"},
    };
    for (const Case& c : cases) {
      uint8_t page[512];
      std::memcpy(page, p.page, 512);
      c.damage(page);
      CdxNode d;
      try {
        d.decode(page, kl, ' ', "t.cdx");
        ADD_FAILURE() << "no error, expected " << c.error << " (key length " << kl << ")";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), kIndexCorrupt);
        EXPECT_NE(std::string(e.what()).find("Index file t.cdx is corrupt: " + c.error), std::string::npos)
            << e.what() << " (key length " << kl << ")";
      }
    }
  }
}
