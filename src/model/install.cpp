#include "model/install.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "model/install_detail.h"
#include "model/schema.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

namespace model {
namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

Installation withDefaults(Installation inst) {
  if (inst.start.empty())
    throw xbase::Error(xbase::kInvalidArgument, "An installation needs a start folder");
  inst.start = fs::absolute(inst.start).lexically_normal();
  auto fill = [&](fs::path& p, const char* sub) {
    p = p.empty() ? inst.start / sub : fs::absolute(p).lexically_normal();
  };
  fill(inst.data, "datos");
  fill(inst.central, "central");
  fill(inst.temp, "temp");
  if (inst.port.empty()) inst.port = (inst.start / "impresora.txt").string();
  if (inst.garita != 1 && inst.garita != 2)
    throw xbase::Error(xbase::kInvalidArgument,
                       "The gatehouse number is 1 or 2, not " + std::to_string(inst.garita));
  return inst;
}

std::vector<fs::path> foldersOf(const Installation& inst, const TableSchema& t) {
  switch (t.folder) {
    case Folder::Station: return {inst.start / "tablas"};
    case Folder::Data: return {inst.data};
    case Folder::Central: return {inst.central};
    case Folder::CentralAndData:
      if (sameFolder(inst.central, inst.data)) return {inst.central};
      return {inst.central, inst.data};
  }
  return {};
}

fs::path fileIn(const fs::path& folder, const TableSchema& t) {
  fs::path found = xbase::Workspace::findFile(folder, t.name);
  std::error_code ec;
  if (fs::exists(found, ec)) return found;
  return folder / (lower(t.name) + ".dbf");
}

fs::path tablePath(const Installation& inst, const std::string& table) {
  const TableSchema& t = tableSchema(table);
  return fileIn(foldersOf(inst, t).front(), t);
}

std::vector<fs::path> installationTables(const Installation& inst) {
  std::vector<fs::path> out;
  for (const TableSchema& t : allTables())
    for (const fs::path& f : foldersOf(inst, t)) out.push_back(fileIn(f, t));
  return out;
}

std::unique_ptr<xbase::Table> createTable(const fs::path& file, const TableSchema& t, bool withTags) {
  xbase::CreateOptions o;
  o.codePage = xbase::CodePage::CP1252;
  if (withTags) o.tags = t.tags;
  return xbase::Table::create(file, t.fieldSpecs(), o);
}

void buildTags(xbase::Table& table, const TableSchema& t) {
  for (const xbase::TagSpec& tag : t.tags) table.addTag(tag);
}

void makeInstallation(const Installation& inst, bool withTags, std::ostream* log) {
  // Everything is looked at before anything is written, so a refusal leaves the folders as they were.
  std::vector<std::pair<fs::path, const TableSchema*>> toCreate;
  std::error_code ec;
  for (const TableSchema& t : allTables()) {
    for (const fs::path& folder : foldersOf(inst, t)) {
      fs::path file = fileIn(folder, t);
      bool exists = fs::exists(file, ec);
      if (exists && !t.keptElsewhere())
        throw xbase::Error(xbase::kFileInUse, "The folder " + folder.string() + " already holds " +
                                                  t.name + " (" + file.string() +
                                                  "): a new installation does not overwrite it");
      if (exists) {
        auto existing = xbase::Table::open(file);
        checkFields(t, *existing);
        if (log) *log << "kept " << file.string() << " (" << ownerName(t.owner) << ")\n";
      } else {
        toCreate.emplace_back(file, &t);
      }
    }
  }
  for (const fs::path& f : {inst.start / "tablas", inst.data, inst.central, inst.temp})
    fs::create_directories(f);

  for (const auto& [file, t] : toCreate) {
    auto table = createTable(file, *t, withTags);
    if (t->name == "RUTAFILE") {
      table->append({{"DATAPATH", inst.data.string()},
                     {"DATACENTER", inst.central.string()},
                     {"LOCALPATH", inst.start.string()},
                     {"TMPPATH", inst.temp.string()},
                     {"GARITA", inst.garita},
                     {"PORT_FACT", inst.port},
                     {"PORT_RECI", inst.port}});
    } else if (t->name == "PARAMET") {
      Today today = Today::now();
      table->append({{"EMPRESA", "EMPRESA"}, {"NUM_EMP", 1}, {"MES_CORR", today.month},
                     {"ANO_CORR", today.year}});
    } else if (t->name == "NUMEROS") {
      table->append({{"NOPED", 0}, {"NREGRESO", 0}, {"NSALREG", 0}});
    }
    if (log) *log << "created " << file.string() << "\n";
  }

  if (!inst.user.empty()) addUser(inst, inst.user, inst.password, true);
}

void addUser(const Installation& inst, const std::string& name, const std::string& password,
             bool returnsRight) {
  auto users = xbase::Table::open(tablePath(inst, "USUARIOS"));
  int code = 0;
  for (uint32_t r = 1; r <= users->recordCount(); ++r)
    if (users->go(r) && !users->deleted())
      code = std::max(code, static_cast<int>(users->get("CODUSER").num()));
  users->append({{"USERNAME", name}, {"CLAVE", password}, {"CODUSER", code + 1}});
  if (returnsRight) {
    auto rights = xbase::Table::open(tablePath(inst, "PERFIL"));
    rights->append({{"CODUSER", code + 1}, {"MODULO", 95}, {"OPC", 1}});
  }
}

void createInstallation(const Installation& given, std::ostream* log) {
  makeInstallation(withDefaults(given), true, log);
}

}  // namespace model
