// Repair of an installation's index tags from the data model.
#include <cctype>
#include <ostream>
#include <set>

#include "model/install.h"
#include "model/install_detail.h"
#include "model/schema.h"
#include "xbase/cdx_index.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/repair.h"
#include "xbase/workspace.h"

namespace model {
namespace fs = std::filesystem;

fs::path stationFolder(const fs::path& start, std::string_view written) {
  size_t b = written.find_first_not_of(' ');
  size_t e = written.find_last_not_of(' ');
  std::string s = b == std::string_view::npos ? std::string() : std::string(written.substr(b, e - b + 1));
  for (char& c : s)
    if (c == '\\') c = '/';
  // A drive letter names nothing here: what follows it is read from the root.
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    s.erase(0, 2);
    if (s.empty() || s.front() != '/') s = "/" + s;
  }
  if (s.empty()) return start;
  if (s.front() != '/') s = (start / s).string();
  return xbase::Workspace::localPath(s);
}

namespace {

std::string text(const xbase::Table& t, const char* field) {
  xbase::Value v = t.get(field);
  return v.type() == xbase::Type::Character ? v.str() : v.toString();
}

// The installation as its station file names it.
Installation readStationFile(const fs::path& start) {
  fs::path tablas = xbase::Workspace::localPath((start / "tablas").string());
  auto station = xbase::Table::open(xbase::Workspace::findFile(tablas, "rutafile"));
  station->goTop();
  if (station->eof()) throw xbase::Error(xbase::kEndOfFile, station->path().string() + " holds no row");
  Installation inst;
  inst.start = start;
  inst.data = stationFolder(start, text(*station, "DATAPATH"));
  inst.central = stationFolder(start, text(*station, "DATACENTER"));
  return inst;
}

std::string names(const std::vector<xbase::TagInfo>& tags) {
  std::string s;
  for (const auto& t : tags) {
    if (!s.empty()) s += ", ";
    s += t.name;
  }
  return s;
}

}  // namespace

int repairInstallation(const fs::path& given, std::ostream& log) {
  const fs::path start = fs::absolute(given).lexically_normal();
  Installation inst = readStationFile(start);
  int failures = 0;
  std::error_code ec;
  for (const TableSchema& schema : allTables()) {
    for (const fs::path& folder : foldersOf(inst, schema)) {
      fs::path file = fileIn(folder, schema);
      if (!fs::exists(file, ec)) {
        log << "missing " << file.string() << ": not repaired\n";
        ++failures;
        continue;
      }
      try {
        auto table = xbase::DbfTable::openForRepair(file);
        // The model's tags, and those the index holds that the model does not know (another program's).
        std::vector<xbase::TagSpec> tags = schema.tags;
        std::set<std::string> known;
        for (const auto& t : tags) {
          std::string n = t.name;
          for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          known.insert(n);
        }
        if (table->hasStructuralIndex())
          for (const auto& t : xbase::readableTags(xbase::TableIndex::pathFor(file, false)))
            if (known.insert(t.name).second) tags.push_back(t);
        if (tags.empty()) {
          log << "kept " << file.string() << ": no tags\n";
          continue;
        }
        auto failed = table->rebuildIndex(tags);
        log << "rebuilt " << file.string() << ": " << names(table->tags()) << "\n";
        for (const auto& f : failed) log << "  " << f << "\n";
        if (!failed.empty()) ++failures;
      } catch (const std::exception& e) {
        log << "not repaired " << file.string() << ": " << e.what() << "\n";
        ++failures;
      }
    }
  }
  return failures;
}

}  // namespace model
