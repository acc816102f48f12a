// vorentia-xbase: the table tool, for people and for tests.
//   vorentia-xbase struct FILE
//   vorentia-xbase dump FILE [--deleted]
//   vorentia-xbase create FILE NAME:TYPE:LENGTH[:DECIMALS] ... [--codepage CP]
//   vorentia-xbase load FILE < rows.csv
//   vorentia-xbase sql FOLDER "SELECT ..." [PARAM ...]
//   vorentia-xbase tags FILE
//   vorentia-xbase index FILE "EXPR" NAME [--for "EXPR"] [--descending] [--unique|--candidate]
//   vorentia-xbase seek FILE TAG KEY
//   vorentia-xbase check FILE
//   vorentia-xbase reindex FILE
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "csv.h"
#include "sql.h"
#include "xbase/codepage.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/repair.h"
#include "xbase/table.h"

using namespace xbase;
using xbase_tool::csvLine;

namespace {

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* kUsage =
    "usage: vorentia-xbase struct FILE\n"
    "       vorentia-xbase dump FILE [--deleted]\n"
    "       vorentia-xbase create FILE NAME:TYPE:LENGTH[:DECIMALS] ... [--codepage CP]\n"
    "       vorentia-xbase load FILE < rows.csv\n"
    "       vorentia-xbase sql FOLDER \"SELECT ...\" [PARAM ...]\n"
    "       vorentia-xbase tags FILE\n"
    "       vorentia-xbase index FILE \"EXPR\" NAME [--for \"EXPR\"] [--descending] [--unique|--candidate]\n"
    "       vorentia-xbase seek FILE TAG KEY\n"
    "       vorentia-xbase check FILE\n"
    "       vorentia-xbase reindex FILE\n"
    "       vorentia-xbase --help\n";

const char* kHelp =
    "vorentia-xbase: shows, checks and repairs the DBF tables of an installation,\n"
    "with their CDX indexes and FPT memos.\n"
    "  struct FILE      the header and the fields of the table\n"
    "  dump FILE        its rows as CSV; --deleted adds a column marking deleted rows\n"
    "  create FILE ...  a new empty table of the fields given (NAME:TYPE:LENGTH[:DECIMALS])\n"
    "  load FILE        appends the CSV rows of standard input, the first line naming the fields\n"
    "  sql FOLDER \"SELECT ...\"  a query over the tables of the folder, printed as CSV\n"
    "  tags FILE        the tags of the table's CDX index\n"
    "  index FILE ...   adds a tag to the CDX index\n"
    "  seek FILE TAG KEY  the row the key finds in the tag\n"
    "  check FILE       checks the table, its memos and every tag; exits with 1 on damage\n"
    "  reindex FILE     rebuilds every tag of the CDX index from the rows; a damaged or\n"
    "                   missing index from the tag definitions that can still be read in it\n";

std::string versionName(uint8_t v) {
  switch (v) {
    case 0x03: return "dBase III / FoxPro, no memo";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro, autoincrement";
    case 0x32: return "Visual FoxPro, varchar/varbinary";
    case 0x83: return "dBase III with DBT memo";
    case 0x8B: return "dBase IV with DBT memo";
    case 0xF5: return "FoxPro 2 with FPT memo";
  }
  return "unknown";
}

DbfTable& asDbf(Table& t) { return static_cast<DbfTable&>(t); }

int cmdStruct(const std::string& file) {
  auto t = DbfTable::openForRepair(file);
  const DbfHeader& h = asDbf(*t).header();
  std::printf("File:       %s\n", file.c_str());
  std::printf("Version:    0x%02X (%s)\n", h.version, versionName(h.version).c_str());
  std::printf("Code page:  %s (mark 0x%02X)%s\n", codePageName(t->codePage()), h.codePageMark,
              t->codePage() == CodePage::Unset ? ", none set" : "");
  std::string flags;
  if (h.flags & 0x01) flags += " structural-index";
  if (h.flags & 0x02) flags += " memo";
  if (h.flags & 0x04) flags += " database";
  std::printf("Flags:      0x%02X%s\n", h.flags, flags.c_str());
  std::printf("Records:    %u\n", t->recordCount());
  std::printf("Last update: %02d-%02d-%02d\n", h.year, h.month, h.day);
  std::printf("Header:     %d bytes, record %d bytes\n", h.headerLength, h.recordLength);
  std::printf("Fields:     %zu\n", t->fields().size());
  for (const Field& f : t->fields()) {
    std::printf("  %-10s %c %4d", f.name.c_str(), f.type, f.length);
    if (f.decimals) std::printf(" %d", f.decimals);
    if (f.nullable) std::printf(" null");
    if (f.binary) std::printf(" binary");
    std::printf("\n");
  }
  return 0;
}

std::string number(double d, int decimals) {
  char buf[64];
  if (decimals > 0) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
  } else {
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    *r.ptr = 0;
  }
  return buf;
}

std::string ymd(Date d) {
  if (d.empty()) return "";
  int y, m, dd;
  d.ymd(y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
  return buf;
}

std::string text(const Table& t, int i) {
  const Field& f = t.fields()[size_t(i)];
  Value v = t.get(i);
  if (v.isNull()) return "";
  switch (f.type) {
    case 'C': {
      std::string s = v.str();
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    }
    case 'N': case 'F': case 'B': return number(v.num(), f.decimals);
    case 'I': return number(v.num(), 0);
    case 'Y': return number(v.num(), 4);
    case 'D': return ymd(v.date());
    case 'T': {
      DateTime dt = v.dateTime();
      if (dt.empty()) return "";
      int s = dt.ms / 1000;
      char buf[16];
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
      return ymd(Date{dt.jd}) + buf;
    }
    case 'L': {
      const auto& slot = asDbf(const_cast<Table&>(t)).format().slots()[size_t(i)];
      char c = char(asDbf(const_cast<Table&>(t)).rowBytes()[slot.offset]);
      if (c == ' ' || c == '?' || c == 0) return "";
      return v.logical() ? "T" : "F";
    }
    default: return v.str();
  }
}

int cmdDump(const std::string& file, bool withDeleted) {
  auto t = DbfTable::openForRepair(file);  // rows in their order need no index
  std::vector<std::string> row;
  for (const Field& f : t->fields()) row.push_back(f.name);
  if (withDeleted) row.push_back("_DELETED");
  std::string out = csvLine(row);
  auto emit = [&] {
    row.clear();
    for (size_t i = 0; i < t->fields().size(); ++i) row.push_back(text(*t, int(i)));
    if (withDeleted) row.push_back(t->deleted() ? "T" : "F");
    out += csvLine(row);
    if (out.size() > 1 << 16) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  if (withDeleted) {
    uint32_t n = t->recordCount();
    for (uint32_t r = 1; r <= n; ++r)
      if (t->go(r)) emit();
  } else {
    for (t->goTop(); !t->eof(); t->skip()) emit();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int toInt(const std::string& s, const std::string& arg) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0)
    throw Usage("bad number \"" + s + "\" in field " + arg);
  return v;
}

int cmdCreate(const std::string& file, const std::vector<std::string>& args) {
  std::vector<FieldSpec> fields;
  CreateOptions opt;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--codepage") {
      if (i + 1 >= args.size()) throw Usage("--codepage needs a code page (cp437, cp850, cp1252 ...)");
      if (!parseCodePage(args[++i], opt.codePage)) throw Usage("unknown code page " + args[i]);
      continue;
    }
    std::vector<std::string> parts;
    std::stringstream ss(args[i]);
    for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
    if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
      throw Usage("field " + args[i] + " is not NAME:TYPE:LENGTH[:DECIMALS]");
    FieldSpec f{parts[0], parts[1][0], 0};
    char type = char(std::toupper(uint8_t(f.type)));
    bool fixed = std::strchr("DLMTIYB", type) != nullptr;
    if (parts.size() < 3 && !fixed) throw Usage("field " + args[i] + " needs a length");
    if (parts.size() >= 3) f.length = toInt(parts[2], args[i]);
    if (parts.size() == 4) f.decimals = toInt(parts[3], args[i]);
    fields.push_back(f);
  }
  if (fields.empty()) throw Usage("create needs at least one field");
  Table::create(file, fields, opt);
  return 0;
}

// Text of a CSV cell -> the value for a field. Empty cells leave the field blank.
bool parseCell(const Field& f, const std::string& s, Value& out, std::string& why) {
  auto num = [&](double& d) {
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    auto r = std::from_chars(b, s.data() + s.size(), d);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d);
  };
  switch (f.type) {
    case 'N': case 'F': case 'I': case 'Y': case 'B': {
      double d;
      if (!num(d)) return why = "\"" + s + "\" is not a number", false;
      if (f.type == 'I' && d != std::trunc(d)) return why = "\"" + s + "\" is not a whole number", false;
      out = Value(d);
      return true;
    }
    case 'D': case 'T': {
      // The whole text, and nothing but the digits where the layout has them:
      // "2019-08-21 junk" is no date-time of midnight.
      auto digits = [&](size_t at, size_t n, int& v) {
        v = 0;
        for (size_t i = at; i < at + n; ++i) {
          if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
          v = v * 10 + (s[i] - '0');
        }
        return true;
      };
      int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
      bool ok = (s.size() == 10 || (f.type == 'T' && s.size() == 19)) && digits(0, 4, y) && s[4] == '-' &&
                digits(5, 2, m) && s[7] == '-' && digits(8, 2, d);
      if (ok && s.size() == 19)
        ok = s[10] == ' ' && digits(11, 2, hh) && s[13] == ':' && digits(14, 2, mi) && s[16] == ':' &&
             digits(17, 2, ss) && hh <= 23 && mi <= 59 && ss <= 59;
      Date date = ok ? Date::fromYmd(y, m, d) : Date{};
      if (date.empty())
        return why = "\"" + s + "\" is not a date" + (f.type == 'T' ? "-time (YYYY-MM-DD hh:mm:ss)" : " (YYYY-MM-DD)"),
               false;
      if (f.type == 'D')
        out = Value(date);
      else
        out = Value(DateTime{date.jd, ((hh * 60 + mi) * 60 + ss) * 1000});
      return true;
    }
    case 'L': {
      char c = s.size() == 1 ? char(std::toupper(uint8_t(s[0]))) : 0;
      if (c != 'T' && c != 'F') return why = "\"" + s + "\" is not T or F", false;
      out = Value(c == 'T');
      return true;
    }
    default: out = Value(s); return true;
  }
}

int cmdLoad(const std::string& file) {
  auto t = Table::open(file);
  DbfTable& dbf = asDbf(*t);
  std::vector<std::string> cells;
  int line = 0;
  if (!xbase_tool::readCsvRecord(std::cin, cells, line)) throw Usage("the CSV on standard input is empty");
  std::vector<int> columns;
  for (auto& name : cells) {
    int i = t->fieldIndex(name);
    if (i < 0) throw Error(kFieldNotFound, "field " + name + " does not exist in " + file);
    columns.push_back(i);
  }
  // Every row is converted and checked against the record layout before the
  // first append, so a bad value leaves the table as it was.
  std::vector<std::vector<std::pair<std::string, Value>>> rows;
  std::vector<uint8_t> scratch(size_t(dbf.header().recordLength));
  while (xbase_tool::readCsvRecord(std::cin, cells, line)) {
    if (cells.size() == 1 && cells[0].empty()) continue;  // a blank line
    if (cells.size() != columns.size())
      throw Error(kInvalidArgument, "line " + std::to_string(line) + ": " + std::to_string(cells.size()) +
                                        " values for " + std::to_string(columns.size()) + " fields");
    std::vector<std::pair<std::string, Value>> row;
    for (size_t k = 0; k < cells.size(); ++k) {
      const Field& f = t->fields()[size_t(columns[k])];
      if (cells[k].empty()) continue;
      Value v;
      std::string why;
      if (!parseCell(f, cells[k], v, why))
        throw Error(kDataTypeMismatch, "line " + std::to_string(line) + ", field " + f.name + ": " + why);
      try {
        if (f.type == 'M') {
          std::string bytes, bad;
          if (!dbf.codec().encode(v.str(), bytes, bad))
            throw Error(kCodePage, "the character " + bad + " cannot be stored in code page " +
                                       codePageName(t->codePage()));
        } else {
          dbf.format().encode(columns[k], scratch.data(), v, dbf.codec(), file);
        }
      } catch (const Error& e) {
        throw Error(e.code(), "line " + std::to_string(line) + ": " + e.what());
      }
      row.emplace_back(f.name, std::move(v));
    }
    rows.push_back(std::move(row));
  }
  for (auto& row : rows) t->append(row);
  std::fprintf(stderr, "%zu rows appended to %s\n", rows.size(), file.c_str());
  return 0;
}

int cmdTags(const std::string& file) {
  auto t = Table::open(file);
  TableIndex* index = asDbf(*t).index();
  for (const TagInfo& i : t->tags()) {
    std::string options;
    if (i.descending) options += " DESCENDING";
    if (i.candidate)
      options += " CANDIDATE";
    else if (i.unique)
      options += " UNIQUE";
    index->beginRead();
    uint64_t keys = 0;
    try {
      keys = index->find(i.name)->tag->count();
    } catch (...) {
      index->endRead();
      throw;
    }
    index->endRead();
    std::string forPart = i.forExpr.empty() ? "" : " FOR " + i.forExpr;
    std::printf("%-10s %s%s%s  keys %llu, key length %d (%c)\n", i.name.c_str(), i.expr.c_str(), forPart.c_str(),
                options.c_str(), static_cast<unsigned long long>(keys), i.keyLength, i.keyType);
  }
  return 0;
}

int cmdIndex(const std::string& file, const std::vector<std::string>& args) {
  if (args.size() < 2) throw Usage("index needs an expression and a tag name");
  TagSpec tagSpec;
  tagSpec.expr = args[0];
  tagSpec.name = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--for" && i + 1 < args.size())
      tagSpec.forExpr = args[++i];
    else if (args[i] == "--descending")
      tagSpec.descending = true;
    else if (args[i] == "--unique")
      tagSpec.unique = true;
    else if (args[i] == "--candidate")
      tagSpec.candidate = true;
    else
      throw Usage("unknown option of index: " + args[i]);
  }
  if (tagSpec.unique && tagSpec.candidate) throw Usage("a tag is either unique or candidate");
  auto t = Table::open(file);
  t->addTag(tagSpec);
  std::fprintf(stderr, "tag %s created in %s\n", tagSpec.name.c_str(), file.c_str());
  return 0;
}

// The key as a value of the tag's type: text, a number, or a date (YYYY-MM-DD).
Value seekValue(const TagInfo& tag, const std::string& key) {
  if (tag.keyType == 'C') return Value(key);
  if (tag.keyType == 'L') return Value(key == "T" || key == "t" || key == ".T.");
  double d = 0;
  auto r = std::from_chars(key.data(), key.data() + key.size(), d);
  if (r.ec == std::errc() && r.ptr == key.data() + key.size()) return Value(d);
  int y, m, dd;
  char tail;
  if (std::sscanf(key.c_str(), "%d-%d-%d%c", &y, &m, &dd, &tail) == 3) {
    Date date = Date::fromYmd(y, m, dd);
    if (!date.empty()) return Value(date);
  }
  throw Error(kDataTypeMismatch, "tag " + tag.name + " has numeric keys; \"" + key + "\" is not a number or date");
}

int cmdSeek(const std::string& file, const std::vector<std::string>& args) {
  if (args.size() != 2) throw Usage("seek needs a tag and a key");
  auto t = Table::open(file);
  t->setOrder(args[0]);
  TagInfo tag;
  for (const TagInfo& i : t->tags())
    if (i.name == t->order()) tag = i;
  Value key = seekValue(tag, args[1]);
  std::vector<std::string> row;
  for (const Field& f : t->fields()) row.push_back(f.name);
  std::string out = csvLine(row);
  auto same = [&] {
    Value k = t->currentKey();
    if (key.type() == Type::Character) return k.str().compare(0, key.str().size(), key.str()) == 0;
    if (key.type() == Type::Date) return k.type() == Type::Date && k.date() == key.date();
    if (key.type() == Type::Numeric) return k.type() == Type::Numeric ? k.num() == key.num() : false;
    return k == key;
  };
  for (bool found = t->seek(key); found && !t->eof() && same(); t->skip()) {
    row.clear();
    for (size_t i = 0; i < t->fields().size(); ++i) row.push_back(text(*t, int(i)));
    out += csvLine(row);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int cmdCheck(const std::string& file) {
  auto problems = checkTable(file);
  for (const auto& p : problems) std::printf("%s\n", p.c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "%zu problems in %s\n", problems.size(), file.c_str());
    return 1;
  }
  auto t = Table::open(file);
  std::printf("%zu tags, %u rows: every tag holds the table's rows in order\n", t->tags().size(),
              t->recordCount());
  return 0;
}

std::string tagNames(const std::vector<TagInfo>& tags) {
  std::string s;
  for (const auto& t : tags) s += (s.empty() ? "" : ", ") + t.name;
  return s;
}

// A sound index is rebuilt as it stands; a damaged or missing one from the
// tag definitions that can still be read out of it.
int cmdReindex(const std::string& file) {
  auto t = DbfTable::openForRepair(file);
  if (t->index() && t->indexProblem().empty()) {
    try {
      t->reindex();
      std::fprintf(stderr, "%zu tags of %s rebuilt\n", t->tags().size(), file.c_str());
      return 0;
    } catch (const Error& e) {
      if (e.code() != kIndexCorrupt) throw;
      std::fprintf(stderr, "xbase: %s\n", e.what());
    }
  } else if (!t->hasStructuralIndex()) {
    throw Error(kIndexMismatch, "table " + file + " has no index to rebuild");
  } else {
    std::fprintf(stderr, "xbase: %s\n", t->indexProblem().c_str());
  }
  std::string why;
  std::vector<std::string> lost;
  auto cdx = TableIndex::pathFor(t->path(), false);
  auto tags = readableTags(cdx, &why, &lost);
  const char* hint = "; vorentia-setup repair rebuilds the tags of an installation's tables from its data model";
  if (tags.empty()) throw Error(kIndexCorrupt, why + hint);
  auto failed = t->rebuildIndex(tags);
  for (const auto& name : lost)
    failed.push_back("tag " + name + " of " + file + " not rebuilt: its definition in " + cdx.string() +
                     " cannot be read" + hint);
  for (const auto& f : failed) std::fprintf(stderr, "xbase: %s\n", f.c_str());
  std::fprintf(stderr, "%zu tags of %s rebuilt from the definitions read out of %s: %s\n", t->tags().size(),
               file.c_str(), cdx.string().c_str(), tagNames(t->tags()).c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  try {
    if (args.size() < 2) throw Usage("a command and a file are needed");
    const std::string& cmd = args[0];
    const std::string& file = args[1];
    std::vector<std::string> rest(args.begin() + 2, args.end());
    if (cmd == "struct" && rest.empty()) return cmdStruct(file);
    if (cmd == "dump" && (rest.empty() || (rest.size() == 1 && rest[0] == "--deleted")))
      return cmdDump(file, !rest.empty());
    if (cmd == "create") return cmdCreate(file, rest);
    if (cmd == "load" && rest.empty()) return cmdLoad(file);
    if (cmd == "sql" && !rest.empty())
      return xbase_tool::cmdSql(file, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    if (cmd == "tags" && rest.empty()) return cmdTags(file);
    if (cmd == "index") return cmdIndex(file, rest);
    if (cmd == "seek") return cmdSeek(file, rest);
    if (cmd == "check" && rest.empty()) return cmdCheck(file);
    if (cmd == "reindex" && rest.empty()) return cmdReindex(file);
    throw Usage("unknown command or arguments: " + cmd);
  } catch (const Usage& e) {
    std::fprintf(stderr, "vorentia-xbase: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const Error& e) {
    std::fprintf(stderr, "vorentia-xbase: error %d: %s\n", e.code(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorentia-xbase: %s\n", e.what());
    return 1;
  }
}
