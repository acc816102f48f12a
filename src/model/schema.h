#pragma once
// Every table the system keeps or reads: where it lies, who keeps it, its
// fields and its index tags. The system's own tables are created from here;
// the tables of the other programs are created only for new installations
// that lack them, and are otherwise checked for the fields this system reads.
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace model {

enum class Folder {
  Station,         // tablas/ under the start folder
  Data,            // the station's data folder (datapath)
  Central,         // the central data folder (datacenter)
  CentralAndData,  // the central one, and a copy in the data folder when the two differ
};

enum class Owner {
  System,       // created and written by this system
  SalesSystem,  // invoices, orders, clients, receivables, invoice print queue
  UsersRights,  // users and their rights
  Departments,
  Suppliers,
};

struct Column {
  std::string name;  // upper-case, as stored
  char type;         // C N D L T M
  int length;
  int decimals = 0;
  bool anyType = false;   // kept by another program in whatever type it chooses
  bool optional = false;  // made in new tables, but not read from the other program's
};

struct TableSchema {
  std::string name;  // upper-case base name of the file
  Folder folder;
  Owner owner;
  std::vector<Column> columns;
  std::vector<xbase::TagSpec> tags;

  std::vector<xbase::FieldSpec> fieldSpecs() const;
  const Column* column(std::string_view name) const;  // any case; nullptr when absent
  bool keptElsewhere() const { return owner != Owner::System; }
};

// Every table, the station file first.
const std::vector<TableSchema>& allTables();
// Throws xbase::Error(kAliasNotFound) for a name that is no table of the system.
const TableSchema& tableSchema(std::string_view name);

// Checks that a table has every field the schema names with a type of the same
// kind (text, number, date, date-time, logical, memo); widths are the other
// program's choice. Fields the schema does not name are tolerated.
// Throws xbase::Error(kFieldNotFound / kDataTypeMismatch) naming the file and the field.
void checkFields(const TableSchema& schema, const std::vector<xbase::Field>& fields,
                 std::string_view fileName);
void checkFields(const TableSchema& schema, const xbase::Table& table);

const char* folderName(Folder f);
const char* ownerName(Owner o);

}  // namespace model
