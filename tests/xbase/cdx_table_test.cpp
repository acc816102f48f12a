// Tables with a structural index: tags kept current by every write, seeks and
// scans in tag order, other processes writing at once, tags that cannot be
// evaluated, and the other writer's tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "xbase/cdx.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::TempDir;

namespace {

std::vector<std::string> problems(Table& t) { return static_cast<DbfTable&>(t).checkIndex(); }

std::string firstProblem(Table& t) {
  auto p = problems(t);
  return p.empty() ? std::string() : p.front() + " (" + std::to_string(p.size()) + " in all)";
}

// Record numbers in the active order, top to bottom, and bottom to top.
std::vector<uint32_t> scan(Table& t, bool backwards = false) {
  std::vector<uint32_t> r;
  if (backwards) {
    for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) r.push_back(t.recno());
    std::reverse(r.begin(), r.end());
  } else {
    for (t.goTop(); !t.eof(); t.skip(1)) r.push_back(t.recno());
  }
  return r;
}

std::vector<std::pair<uint32_t, std::string>> perlWalk(const std::filesystem::path& cdx, const std::string& tag,
                                                       char type) {
  int status = 0;
  std::string out = xbase_test::run("perl '" VORENTIA_SOURCE_DIR "/tests/xbase/cdx_walk.pl' '" + cdx.string() +
                                        "' " + tag + " " + type,
                                    &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::pair<uint32_t, std::string>> r;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    std::string line = out.substr(at, nl - at);
    at = nl == std::string::npos ? out.size() : nl + 1;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    r.emplace_back(static_cast<uint32_t>(std::stoul(line.substr(0, tab))), line.substr(tab + 1));
  }
  return r;
}

void copyPeer(const TempDir& dir, const std::string& base, std::initializer_list<const char*> exts) {
  for (const char* e : exts) {
    std::filesystem::copy_file(xbase_test::peerFolder() / (base + e), dir / (base + e));
    std::filesystem::permissions(dir / (base + e), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace

// The other writer's table: our keys agree with its tags, and after our writes
// its reader still walks them as we do.
TEST(CdxTable, PeerTableReadsSeeksAndStaysCurrentUnderOurWrites) {
  if (xbase_test::peerFolder().empty()) GTEST_SKIP() << "peer fixtures not present";
  TempDir dir;
  copyPeer(dir, "vfp1", {".dbf", ".cdx", ".fpt"});
  auto t = Table::open(dir / "vfp1.dbf");
  ASSERT_EQ(t->tags().size(), 6u);
  EXPECT_EQ(firstProblem(*t), "");  // every key evaluated here matches the one stored there
  t->setOrder("NAME");
  ASSERT_TRUE(t->seek(Value("Changed5")));
  EXPECT_EQ(t->recno(), 5u);
  EXPECT_EQ(t->currentKey(), Value("Changed5" + std::string(12, ' ')));
  ASSERT_TRUE(t->seek(Value("Added0149")));  // partial
  EXPECT_EQ(t->get("NAME").str().substr(0, 10), "Added01490");
  EXPECT_FALSE(t->seek(Value("Added0149"), SeekMode::Exact));
  EXPECT_TRUE(t->eof());
  EXPECT_FALSE(t->seek(Value("B"), SeekMode::Soft));
  EXPECT_EQ(t->get("NAME").str().substr(0, 8), "Changed5");
  // Deleted rows (every 97th of the first 3000) are not visited.
  auto rows = scan(*t);
  EXPECT_EQ(rows.size(), 4500u - 30u);
  EXPECT_EQ(scan(*t, true), rows);
  // Descending tag with a FOR clause: UPPER(NAME) of the rows with OK, largest first.
  t->setOrder("UNAME");
  auto un = scan(*t);
  ASSERT_FALSE(un.empty());
  std::string prev = "\xff";
  for (uint32_t r : un) {
    t->go(r);
    EXPECT_TRUE(t->get("OK").logical());
    std::string k = t->currentKey().str();
    EXPECT_LE(k, prev);
    prev = k;
  }
  t->setOrder("AMOUNT");
  ASSERT_TRUE(t->seek(Value(-125.0)));
  EXPECT_EQ(t->get("AMOUNT").num(), -125.0);
  t->setOrder("BORN");
  ASSERT_TRUE(t->seek(Value(Date::fromYmd(2000, 1, 11))));
  EXPECT_EQ(t->recno(), 10u);

  // Writes: key changes, appends, deletions.
  t->setOrder("");
  t->go(7);
  t->replace({{"NAME", Value("AAA first")}, {"AMOUNT", Value(-999.0)}, {"OK", Value(true)}});
  t->append({{"NAME", Value("ZZZ last")}, {"AMOUNT", Value(5.5)}, {"BORN", Value(Date::fromYmd(1990, 5, 5))},
             {"QTY", Value(12)}});
  t->go(8);
  t->markDeleted();
  EXPECT_EQ(firstProblem(*t), "");
  t->setOrder("NAME");
  t->goTop();
  EXPECT_EQ(t->recno(), 7u);
  t->goBottom();
  EXPECT_EQ(t->recno(), 4501u);
  t.reset();
  auto walked = perlWalk(dir / "vfp1.cdx", "NAME", 'C');
  ASSERT_EQ(walked.size(), 4501u);
  EXPECT_EQ(walked.front(), (std::pair<uint32_t, std::string>{7, "AAA first"}));
  EXPECT_EQ(walked.back(), (std::pair<uint32_t, std::string>{4501, "ZZZ last"}));
}

// Appends, replaces of key fields, deletions and recalls against a model,
// with the checker after each batch.
TEST(CdxTable, RandomWritesKeepEveryTagCurrent) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"NAME", "NAME", "", false, false, false},
              {"AMT", "AMT", "", false, false, false},
              {"BORN", "BORN", "", false, false, false},
              {"DNAME", "UPPER(NAME)", "", true, false, false},
              {"POK", "CODE", "OK", false, false, false},
              {"UCODE", "CODE", "", false, true, false},
              {"LONGK", "NAME+CODE+DTOS(BORN)", "", false, false, false}};
  auto t = Table::create(dir / "r.dbf",
                         {{"NAME", 'C', 40}, {"AMT", 'N', 10, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"CODE", 'C', 6}},
                         opt);
  struct Row {
    std::string name, code;
    double amt;
    int32_t born;
    bool ok, deleted = false;
  };
  std::map<uint32_t, Row> model;
  std::mt19937 rng(99);
  auto randomRow = [&] {
    Row r;
    r.name = std::string(1, char('a' + rng() % 5)) + std::to_string(rng() % 300);
    r.name.resize(40, ' ');
    r.code = "C" + std::to_string(rng() % 40);
    r.code.resize(6, ' ');
    r.amt = (static_cast<int>(rng() % 2000) - 1000) / 4.0;
    r.born = Date::fromYmd(1990 + static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 12), 1).jd;
    r.ok = rng() % 2;
    return r;
  };
  auto values = [](const Row& r) {
    return std::vector<std::pair<std::string, Value>>{{"NAME", Value(r.name)}, {"AMT", Value(r.amt)},
                                                     {"BORN", Value(Date{r.born})}, {"OK", Value(r.ok)},
                                                     {"CODE", Value(r.code)}};
  };
  for (int batch = 0; batch < 12; ++batch) {
    for (int op = 0; op < 250; ++op) {
      int what = static_cast<int>(rng() % 10);
      if (model.empty() || what < 4) {
        Row r = randomRow();
        uint32_t n = t->append(values(r));
        model[n] = r;
      } else {
        uint32_t n = 1 + rng() % static_cast<uint32_t>(model.size());
        ASSERT_TRUE(t->go(n));
        Row& m = model[n];
        if (what < 8) {
          Row r = randomRow();
          if (what == 5) r.name = m.name;  // only other fields
          t->replace(values(r));
          r.deleted = m.deleted;
          m = r;
        } else if (what == 8) {
          t->markDeleted();
          m.deleted = true;
        } else {
          t->recall();
          m.deleted = false;
        }
      }
    }
    ASSERT_EQ(firstProblem(*t), "") << "batch " << batch;
    // Each order against the model: visible rows sorted by key, ties by record.
    auto expect = [&](const char* tag, auto key, bool desc, auto keep) {
      std::vector<std::pair<decltype(key(model.begin()->second)), uint32_t>> v;
      for (auto& [n, r] : model)
        if (!r.deleted && keep(r)) v.emplace_back(key(r), n);
      std::sort(v.begin(), v.end());
      if (desc) std::reverse(v.begin(), v.end());
      std::vector<uint32_t> want;
      for (auto& e : v) want.push_back(e.second);
      t->setOrder(tag);
      EXPECT_EQ(scan(*t), want) << tag << " batch " << batch;
      EXPECT_EQ(scan(*t, true), want) << tag << " backwards, batch " << batch;
    };
    auto all = [](const Row&) { return true; };
    expect("NAME", [](const Row& r) { return r.name; }, false, all);
    expect("AMT", [](const Row& r) { return r.amt; }, false, all);
    expect("BORN", [](const Row& r) { return r.born; }, false, all);
    expect("DNAME", [](const Row& r) { return r.name; }, true, all);
    expect("POK", [](const Row& r) { return r.code; }, false, [](const Row& r) { return r.ok; });
    // Seeks against the model.
    t->setOrder("NAME");
    for (int s = 0; s < 20; ++s) {
      std::string prefix = std::string(1, char('a' + rng() % 5)) + std::to_string(rng() % 40);
      const Row* best = nullptr;
      uint32_t bestN = 0;
      for (auto& [n, r] : model)
        if (!r.deleted && r.name.compare(0, prefix.size(), prefix) == 0 &&
            (!best || std::make_pair(r.name, n) < std::make_pair(best->name, bestN))) {
          best = &r;
          bestN = n;
        }
      bool found = t->seek(Value(prefix));
      ASSERT_EQ(found, best != nullptr) << prefix;
      if (found) {
        EXPECT_EQ(t->recno(), bestN) << prefix;
      }
    }
    // The same on the descending tag: the first row in its order is the largest key with the prefix.
    t->setOrder("DNAME");
    for (int s = 0; s < 20; ++s) {
      std::string prefix = std::string(1, char('A' + rng() % 5)) + std::to_string(rng() % 40);
      std::optional<std::pair<std::string, uint32_t>> best;
      for (auto& [n, r] : model) {
        std::string up = r.name;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!r.deleted && up.compare(0, prefix.size(), prefix) == 0 && (!best || std::make_pair(up, n) > *best))
          best = std::make_pair(up, n);
      }
      bool found = t->seek(Value(prefix));
      ASSERT_EQ(found, best.has_value()) << "descending " << prefix;
      if (found) {
        EXPECT_EQ(t->recno(), best->second) << "descending " << prefix;
      }
    }
    // Skipping on after a write to the current row follows its new key.
    t->setOrder("AMT");
    t->goTop();
    uint32_t n = t->recno();
    t->replace({{"AMT", Value(1e6 + batch)}});  // above every other key
    model[n].amt = 1e6 + batch;
    t->skip(1);
    EXPECT_TRUE(t->eof());
  }
  EXPECT_GE(static_cast<DbfTable&>(*t).index()->find("LONGK")->tag->depth(), 3);
  // After all those splits, removals and reused pages, Debian's reader walks
  // each tag as the tag's own cursor does.
  t.reset();
  auto f = CdxFile::open(dir / "r.cdx", true);
  for (const char* tag : {"NAME", "AMT", "BORN", "DNAME", "POK", "UCODE", "LONGK"}) {
    bool numeric = std::string(tag) == "AMT" || std::string(tag) == "BORN";
    CdxTag& ct = *f->tag(tag);
    ct.setFill(numeric ? '\0' : ' ');
    std::vector<std::pair<uint32_t, std::string>> ours;
    ct.walk([&](std::string_view k, uint32_t r) {
      std::string text(k);
      if (numeric) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", cdxNumericFromKey(k));
        text = buf;
      } else {
        text.erase(text.find_last_not_of(' ') + 1);
      }
      ours.emplace_back(r, text);
      return true;
    });
    auto theirs = perlWalk(dir / "r.cdx", tag, numeric ? 'N' : 'C');
    ASSERT_EQ(ours.size(), theirs.size()) << tag;
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_EQ(ours[i].first, theirs[i].first) << tag << " entry " << i;
      if (numeric)
        ASSERT_NEAR(std::stod(ours[i].second), std::stod(theirs[i].second), 1e-6) << tag << " entry " << i;
      else
        ASSERT_EQ(ours[i].second, theirs[i].second) << tag << " entry " << i;
    }
  }
}

// A key holding a character the table's code page cannot hold is found in no
// row, in every mode, and raises nothing: no row can hold it.
TEST(CdxTable, AKeyTheCodePageCannotHoldIsNotFound) {
  TempDir dir;
  CreateOptions opt;
  opt.codePage = CodePage::CP437;
  opt.tags = {{"NAME", "NAME", "", false, false, false}, {"DNAME", "NAME", "", true, false, false}};
  auto t = Table::create(dir / "n.dbf", {{"NAME", 'C', 12}}, opt);
  for (const char* n : {"A", "CAMION", "CAMION 2", "\u00d1AME"}) t->append({{"NAME", Value(n)}});
  for (const char* order : {"NAME", "DNAME"}) {
    t->setOrder(order);
    for (SeekMode mode : {SeekMode::Partial, SeekMode::Exact, SeekMode::Soft}) {
      SCOPED_TRACE(std::string(order) + " " + std::to_string(int(mode)));
      bool found = true;
      EXPECT_NO_THROW(found = t->seek(Value("CAMION \u20ac"), mode));  // CP437 has no euro sign
      EXPECT_FALSE(found);
      EXPECT_TRUE(t->eof());
      EXPECT_TRUE(t->seek(Value("\u00d1AME"), mode));  // and its own letters are still found
    }
  }
}

// Several processes append and change key fields at once; every tag holds
// exactly the table's rows afterwards.
TEST(CdxTable, ConcurrentWritersLeaveEveryTagConsistent) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"NAME", "NAME", "", false, false, false}, {"NUM", "NUM", "", false, false, false},
              {"MIX", "STR(NUM,8)+NAME", "NUM > 10", true, false, false}};
  {
    auto t = Table::create(dir / "c.dbf", {{"NAME", 'C', 12}, {"NUM", 'N', 8, 0}}, opt);
    for (int i = 0; i < 50; ++i) t->append({{"NAME", Value("seed" + std::to_string(i))}, {"NUM", Value(i)}});
  }
  const int kProcs = 4, kOps = 300;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        auto t = Table::open(dir / "c.dbf");
        t->setLockRetries(200);
        std::mt19937 rng(static_cast<unsigned>(p * 7919 + 1));
        for (int i = 0; i < kOps; ++i) {
          if (rng() % 2) {
            t->append({{"NAME", Value("p" + std::to_string(p) + "_" + std::to_string(i))}, {"NUM", Value(i)}});
          } else {
            uint32_t n = 1 + rng() % t->recordCount();
            t->go(n);
            try {
              t->replace({{"NAME", Value("r" + std::to_string(rng() % 1000))}, {"NUM", Value(int(rng() % 100))}});
            } catch (const Error& e) {
              if (e.code() != kRecordInUse) throw;
            }
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", p, e.what());
        rc = 1;
      }
      _exit(rc);
    }
    kids.push_back(pid);
  }
  // A reader meanwhile: whatever it finds by key holds that key, whether it
  // reads under the lock, without it, or from a snapshot of the index taken
  // every 50 reads (pages it lacks then read under a lock taken on the way).
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    int rc = 0;
    try {
      auto t = Table::open(dir / "c.dbf");
      TableIndex& index = *static_cast<DbfTable&>(*t).index();
      std::mt19937 rng(5);
      for (int i = 0; i < 1500; ++i) {
        if (i % 50 == 0) {
          index.endSnapshot();
          if (i % 100 == 0) index.beginSnapshot();
        }
        t->setOrder(i % 2 ? "NAME" : "MIX");
        std::string prefix = i % 2 ? "r" + std::to_string(rng() % 100) : std::string();
        if (i % 2 == 0) {
          t->goTop();
          for (int k = 0; k < 20 && !t->eof(); ++k) {
            if (!(t->get("NUM").num() > 10)) throw std::runtime_error("MIX holds a row outside its FOR clause");
            t->skip(1);
          }
        } else if (t->seek(Value(prefix)) && t->get("NAME").str().compare(0, prefix.size(), prefix) != 0) {
          throw std::runtime_error("seek of " + prefix + " landed on " + t->get("NAME").str());
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "reader: %s\n", e.what());
      rc = 1;
    }
    _exit(rc);
  }
  kids.push_back(reader);
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto t = Table::open(dir / "c.dbf");
  EXPECT_EQ(firstProblem(*t), "");
  t->setOrder("NAME");
  EXPECT_EQ(scan(*t).size(), t->recordCount());
}

// The key shapes the windows search: concatenations, right-aligned numbers,
// numbers without blanks, three fields in one key, numeric keys.
TEST(CdxTable, SeeksOnTheKeyShapesOfTheWindows) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"devta4", "numfac+codigo", "", false, false, false},
              {"PERFIL1", "STR(coduser,2)+STR(modulo,2)+STR(opcion,4)", "", false, false, false},
              {"pnoped", "noped+ALLTRIM(STR(num_emp))", "", false, false, false},
              {"FE1", "DTOS(fechvaln)+numfac+enviada", "", false, false, false},
              {"MENT1", "nument", "", false, false, false}};
  auto t = Table::create(dir / "k.dbf",
                         {{"numfac", 'C', 8}, {"codigo", 'C', 10}, {"coduser", 'N', 2}, {"modulo", 'N', 2},
                          {"opcion", 'N', 4}, {"noped", 'C', 8}, {"num_emp", 'N', 3}, {"fechvaln", 'D', 8},
                          {"enviada", 'C', 1}, {"nument", 'N', 10}},
                         opt);
  struct R { const char* numfac; const char* codigo; int user, mod, opt; const char* noped; int emp; int d; const char* env; int nument; };
  for (const R& r : {R{"00001234", "B200", 5, 95, 1, "00000013", 1, 3, "N", 700},
                     R{"00001234", "A100", 5, 2, 10, "00000013", 12, 1, "S", 12},
                     R{"00001235", "A100", 12, 95, 1, "00000014", 1, 2, "N", 5},
                     R{"00001233", "C300", 1, 1, 1, "00000012", 2, 3, "N", 1500}})
    t->append({{"numfac", Value(r.numfac)}, {"codigo", Value(r.codigo)}, {"coduser", Value(r.user)},
               {"modulo", Value(r.mod)}, {"opcion", Value(r.opt)}, {"noped", Value(r.noped)},
               {"num_emp", Value(r.emp)}, {"fechvaln", Value(Date::fromYmd(2024, 3, r.d))},
               {"enviada", Value(r.env)}, {"nument", Value(r.nument)}});
  struct Case { const char* tag; Value key; SeekMode mode; bool found; uint32_t recno; };
  for (const Case& c : {
           Case{"devta4", Value("00001234"), SeekMode::Partial, true, 2},  // first line of the document
           Case{"devta4", Value("00001234B200"), SeekMode::Partial, true, 1},
           Case{"devta4", Value("00001234B2"), SeekMode::Exact, false, 0},
           Case{"devta4", Value("00001234B200"), SeekMode::Exact, true, 1},
           Case{"devta4", Value("00001236"), SeekMode::Soft, false, 0},  // soft past the end: EOF
           Case{"devta4", Value("00001234C"), SeekMode::Soft, false, 3},
           Case{"PERFIL1", Value(" 59501   1"), SeekMode::Partial, false, 0},
           Case{"PERFIL1", Value(" 595   1"), SeekMode::Partial, true, 1},
           Case{"PERFIL1", Value("1295   1"), SeekMode::Exact, true, 3},
           Case{"pnoped", Value("000000131"), SeekMode::Exact, true, 1},
           // The key is as long as on the blank row the tag was made on (9), as in xBase.
           Case{"pnoped", Value("000000141"), SeekMode::Exact, true, 3},
           Case{"pnoped", Value("000000122"), SeekMode::Exact, true, 4},
           Case{"FE1", Value("20240303000012"), SeekMode::Partial, true, 4},
           Case{"FE1", Value("2024030300001234N"), SeekMode::Exact, true, 1},
           Case{"FE1", Value("20240302"), SeekMode::Partial, true, 3},
           Case{"MENT1", Value(12), SeekMode::Partial, true, 2},
           Case{"MENT1", Value(13), SeekMode::Soft, false, 1},
       }) {
    t->setOrder(c.tag);
    EXPECT_EQ(t->seek(c.key, c.mode), c.found) << c.tag << " " << c.key.toString();
    if (c.recno) {
      EXPECT_EQ(t->recno(), c.recno) << c.tag << " " << c.key.toString();
    } else {
      EXPECT_TRUE(t->eof()) << c.tag << " " << c.key.toString();
    }
  }
  // The lines of one document: while the key stays the same.
  t->setOrder("devta4");
  std::vector<std::string> codes;
  for (bool f = t->seek(Value("00001234")); f && !t->eof() && t->get("numfac").str() == "00001234"; t->skip(1))
    codes.push_back(t->get("codigo").str());
  EXPECT_EQ(codes, (std::vector<std::string>{"A100      ", "B200      "}));
  EXPECT_EQ(t->tags()[0].keyLength + 0, 18);  // devta4 sorts first
  EXPECT_THROW(t->seek(Value(5)), Error);     // a number on a character tag
  // Marking an entry sent changes its own key.
  t->setOrder("FE1");
  ASSERT_TRUE(t->seek(Value("2024030300001234N"), SeekMode::Exact));
  t->set("enviada", Value("S"));
  EXPECT_FALSE(t->seek(Value("2024030300001234N"), SeekMode::Exact));
  EXPECT_TRUE(t->seek(Value("2024030300001234S"), SeekMode::Exact));
  EXPECT_EQ(firstProblem(*t), "");
}

// Moves in tag order read the rows of the next entries along; what another
// station writes between two moves is still what the next move lands on.
TEST(CdxTable, MovesInTagOrderSeeWritesMadeBetweenThem) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"doc", "numfac", "", false, false, false}};
  auto t = Table::create(dir / "l.dbf", {{"numfac", 'C', 8}, {"cant", 'N', 5}}, opt);
  for (int i = 0; i < 12; ++i) t->append({{"numfac", Value(i < 6 ? "A" : "B")}, {"cant", Value(i)}});
  auto other = Table::open(dir / "l.dbf");
  t->setOrder("doc");
  other->setOrder("doc");
  ASSERT_TRUE(t->seek(Value("A")));
  EXPECT_EQ(t->recno(), 1u);
  t->skip(1);
  ASSERT_TRUE(other->go(3));
  other->set("cant", Value(33));  // a field outside the key
  ASSERT_TRUE(other->go(4));
  other->markDeleted();
  other->append({{"numfac", Value("A")}, {"cant", Value(99)}});
  std::vector<std::pair<uint32_t, double>> seen;
  for (; !t->eof() && t->get("numfac").str() == "A       "; t->skip(1))
    seen.emplace_back(t->recno(), t->get("cant").num());
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, double>>{{2, 1}, {3, 33}, {5, 4}, {6, 5}, {13, 99}}));
  // Backwards over the same entries, after a key moved under the reader.
  ASSERT_TRUE(other->go(5));
  other->set("numfac", Value("B"));
  t->skip(-1);
  EXPECT_EQ(t->recno(), 5u);  // now the first B, just before the reader's row 7
  std::vector<uint32_t> back;
  for (t->skip(-1); !t->bof() && t->get("numfac").str() == "A       "; t->skip(-1)) back.push_back(t->recno());
  EXPECT_EQ(back, (std::vector<uint32_t>{13, 6, 3, 2, 1}));
  EXPECT_EQ(firstProblem(*t), "");
}

// Seeks by another open between this one's seeks, each over pages this one
// has just read: a key appended, a key moved, a row deleted and a field
// outside the key changed are each seen at the next seek.
TEST(CdxTable, SeeksSeeWritesMadeBetweenThem) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"code", "code", "", false, false, false}};
  auto a = Table::create(dir / "s.dbf", {{"code", 'C', 11}, {"cant", 'N', 5}}, opt);
  auto key = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "K%010d", i * 10);
    return std::string(b);
  };
  for (int i = 0; i < 3000; ++i) a->append({{"code", Value(key(i))}, {"cant", Value(i)}});
  auto b = Table::open(dir / "s.dbf");
  b->setOrder("code");
  ASSERT_GT(static_cast<DbfTable&>(*b).index()->find("code")->tag->depth(), 1);
  auto seen = [&](const std::string& k) { return b->seek(Value(k), SeekMode::Exact) ? int(b->get("cant").num()) : -1; };
  for (int round = 0; round < 2; ++round) {  // the second time over pages of the first
    SCOPED_TRACE(round);
    int i = 1000 + round * 1000;
    const std::string beside = key(i).substr(0, 10) + "5", moved = "A" + key(i + 1).substr(1);
    ASSERT_EQ(seen(key(i)), i);
    ASSERT_EQ(seen(beside), -1);
    a->append({{"code", Value(beside)}, {"cant", Value(7)}});
    EXPECT_EQ(seen(beside), 7);
    ASSERT_TRUE(a->go(uint32_t(i + 2)));
    a->set("code", Value(moved));  // out of this leaf to the first
    EXPECT_EQ(seen(key(i + 1)), -1);
    EXPECT_EQ(seen(moved), i + 1);
    ASSERT_EQ(seen(key(i + 2)), i + 2);
    ASSERT_TRUE(a->go(uint32_t(i + 3)));
    a->markDeleted();
    EXPECT_EQ(seen(key(i + 2)), -1);
    ASSERT_EQ(seen(key(i + 3)), i + 3);
    ASSERT_TRUE(a->go(uint32_t(i + 4)));
    a->set("cant", Value(-2));
    EXPECT_EQ(seen(key(i + 3)), -2);
  }
  EXPECT_EQ(firstProblem(*b), "");
}

// Within a snapshot of the index, moves and exact seeks go over the rows read
// ahead and the cached leaf: they must give what the tag gives outside it, in
// both directions, on an ascending and a descending tag, over deleted rows,
// over keys whose rows span a leaf edge and over keys no visible row holds.
TEST(CdxTable, WalksAndSeeksWithinASnapshotGiveTheRowsOfTheTag) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"up", "code", "", false, false, false}, {"down", "code", "", true, false, false}};
  auto t = Table::create(dir / "w.dbf", {{"code", 'C', 4}, {"pad", 'C', 200}}, opt);
  auto key = [](int k) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", k);
    return std::string(b);
  };
  const int kRows = 1500;
  std::vector<std::pair<std::string, uint32_t>> visible;  // in the ascending tag's order
  for (int i = 0; i < kRows; ++i) {
    const int k = i / 3;
    t->append({{"code", Value(key(k))}, {"pad", Value("row " + std::to_string(i + 1))}});
    if (i % 7 == 3 || k % 50 == 7)
      t->markDeleted();
    else
      visible.emplace_back(key(k), uint32_t(i + 1));
  }
  DbfTable& d = static_cast<DbfTable&>(*t);
  TableIndex& index = *d.index();
  ASSERT_GT(index.find("up")->tag->depth(), 1);
  std::vector<int> keys(kRows / 3 + 2);  // and one below and one past every key
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = int(i) - 1;
  std::vector<int> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  std::vector<int> falling(keys.rbegin(), keys.rend());
  for (bool snapshot : {false, true}) {
    for (const char* tag : {"up", "down"}) {
      SCOPED_TRACE(std::string(tag) + (snapshot ? " in a snapshot" : ""));
      const bool down = tag[0] == 'd';
      t->setOrder(tag);
      if (snapshot) index.beginSnapshot();
      d.keepTagWindow(snapshot);
      std::vector<uint32_t> expected;
      for (auto& [k, r] : visible) expected.push_back(r);
      if (down) std::reverse(expected.begin(), expected.end());
      // At most one move past the rows, so that a walk going round ends.
      auto walk = [&](bool backwards) {
        std::vector<uint32_t> r;
        for (backwards ? t->goBottom() : t->goTop(); !t->eof() && !t->bof() && r.size() <= visible.size();
             t->skip(backwards ? -1 : 1))
          r.push_back(t->recno());
        if (backwards) std::reverse(r.begin(), r.end());
        return r;
      };
      EXPECT_EQ(walk(false), expected);
      EXPECT_EQ(walk(true), expected);
      for (const std::vector<int>* order : {&keys, &falling, &shuffled}) {
        for (int k : *order) {
          std::vector<uint32_t> want, got;
          for (auto& [vk, r] : visible)
            if (vk == key(k)) want.push_back(r);
          if (down) std::reverse(want.begin(), want.end());
          // Sought again from the second row of the key: the cursor stands inside its rows.
          const bool found = t->seek(Value(key(k)), SeekMode::Exact);
          ASSERT_EQ(found, !want.empty()) << "key " << key(k);
          if (found) {
            EXPECT_EQ(t->recno(), want[0]) << "key " << key(k);
            t->skip(1);
            ASSERT_TRUE(t->seek(Value(key(k)), SeekMode::Exact));
          }
          for (; found && !t->eof() && t->get("code").str() == key(k) && got.size() <= 3; t->skip(1))
            got.push_back(t->recno());
          ASSERT_EQ(got, want) << "key " << key(k);
        }
      }
      d.keepTagWindow(false);
      index.endSnapshot();
    }
  }
}

// Rows read ahead within a snapshot are read after its leaves: a row another
// open moved to another key meanwhile is in them with its new key under its
// old entry, and neither a move nor a seek may land on it there.
TEST(CdxTable, AMoveOrSeekWithinASnapshotPassesOverARowMovedSinceItsLeaf) {
  auto key = [](int k) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", k);
    return std::string(b);
  };
  for (bool seek : {false, true}) {
    SCOPED_TRACE(seek ? "seek" : "move");
    TempDir dir;
    CreateOptions opt;
    opt.tags = {{"code", "code", "", false, false, false}};
    // Rows wider than a leaf's keys: the leaves read ahead reach past the rows read ahead.
    auto a = Table::create(dir / "m.dbf", {{"code", 'C', 4}, {"pad", 'C', 200}}, opt);
    for (int i = 1; i <= 400; ++i) a->append({{"code", Value(key(i))}, {"pad", Value("x")}});
    auto b = Table::open(dir / "m.dbf");
    DbfTable& d = static_cast<DbfTable&>(*b);
    b->setOrder("code");
    d.index()->beginSnapshot();
    d.keepTagWindow(true);
    ASSERT_TRUE(b->seek(Value(key(1)), SeekMode::Exact));
    ASSERT_TRUE(a->go(101));
    a->set("code", Value("9999"));
    ASSERT_TRUE(b->seek(Value(key(100)), SeekMode::Exact));  // reads row 101 as it is now
    EXPECT_EQ(b->recno(), 100u);
    if (seek) {
      EXPECT_FALSE(b->seek(Value(key(101)), SeekMode::Exact));
    } else {
      b->skip(1);
      EXPECT_EQ(b->recno(), 102u);
      EXPECT_EQ(b->get("code").str(), key(102));
    }
    d.keepTagWindow(false);
    d.index()->endSnapshot();
  }
}

// A tag this engine cannot evaluate: the table stays readable, every write refuses.
TEST(CdxTable, TagThatCannotBeEvaluatedMakesWritesRefuse) {
  TempDir dir;
  CreateOptions opt;
  opt.tags = {{"NAME", "NAME", "", false, false, false}};
  {
    auto t = Table::create(dir / "b.dbf", {{"NAME", 'C', 10}}, opt);
    t->append({{"NAME", Value("one")}});
    t->append({{"NAME", Value("two")}});
  }
  {
    auto f = CdxFile::open(dir / "b.cdx");
    f->createTag({"ODD", "NOSUCHFN(NAME)", "", 10, false, false, false, ' '},
                 [](std::string&, uint32_t&) { return false; });
    f->commit();
  }
  auto before = xbase_test::readBytes(dir / "b.dbf");
  auto cdxBefore = xbase_test::readBytes(dir / "b.cdx");
  auto t = Table::open(dir / "b.dbf");
  t->setOrder("NAME");
  EXPECT_TRUE(t->seek(Value("two")));
  EXPECT_EQ(t->recno(), 2u);
  EXPECT_THROW(t->setOrder("ODD"), Error);
  auto refuses = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kIndexMismatch);
      EXPECT_NE(std::string(e.what()).find("ODD"), std::string::npos) << e.what();
      return true;
    }
    return false;
  };
  EXPECT_TRUE(refuses([&] { t->set("NAME", Value("x")); }));
  EXPECT_TRUE(refuses([&] { t->append({}); }));
  EXPECT_TRUE(refuses([&] { t->markDeleted(); }));
  EXPECT_TRUE(refuses([&] { t->reindex(); }));
  EXPECT_EQ(xbase_test::readBytes(dir / "b.dbf"), before);
  EXPECT_EQ(xbase_test::readBytes(dir / "b.cdx"), cdxBefore);
  // Without the bad tag, writes work again.
  t->deleteTag("ODD");
  t->set("NAME", Value("x"));
  EXPECT_EQ(firstProblem(*t), "");
}

TEST(CdxTable, TagsAddedDeletedAndRebuilt) {
  TempDir dir;
  auto t = Table::create(dir / "a.dbf", {{"NAME", 'C', 10}, {"N", 'N', 5}});
  for (int i = 0; i < 300; ++i) t->append({{"NAME", Value("n" + std::to_string(299 - i))}, {"N", Value(i % 7)}});
  t->addTag({"NAME", "NAME", "", false, false, false});
  EXPECT_THROW(t->addTag({"UN", "N", "", false, false, true}), Error);  // candidate: duplicates refuse
  EXPECT_EQ(t->tags().size(), 1u);
  t->addTag({"UN", "N", "", false, true, false});
  EXPECT_EQ(t->tags().size(), 2u);
  t.reset();
  t = Table::open(dir / "a.dbf");  // the header flag now names the index
  t->setOrder("UN");
  EXPECT_EQ(scan(*t).size(), 7u);
  t->setOrder("NAME");
  t->goTop();
  EXPECT_EQ(t->get("NAME").str(), "n0        ");
  t->reindex();
  EXPECT_EQ(firstProblem(*t), "");
  t->deleteTag("UN");
  EXPECT_EQ(t->tags().size(), 1u);
  EXPECT_EQ(t->order(), "NAME");
  EXPECT_THROW(t->setOrder("UN"), Error);
}
