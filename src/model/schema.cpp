#include "model/schema.h"

#include <algorithm>
#include <cctype>

#include "xbase/error.h"

namespace model {
namespace {

using Tags = std::vector<xbase::TagSpec>;

Column C(const char* n, int len) { return {n, 'C', len}; }
Column N(const char* n, int len, int dec = 0) { return {n, 'N', len, dec}; }
Column D(const char* n) { return {n, 'D', 8}; }
Column L(const char* n) { return {n, 'L', 1}; }
Column T(const char* n) { return {n, 'T', 8}; }
Column M(const char* n) { return {n, 'M', 4}; }
Column Any(Column c) {
  c.anyType = true;
  return c;
}

xbase::TagSpec tag(const char* name, const char* expr) {
  xbase::TagSpec t;
  t.name = name;
  t.expr = expr;
  return t;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The fields of a sales line, shared by invoice lines and order lines.
std::vector<Column> salesLineColumns() {
  return {C("NUMFAC", 8),     C("CODIGO", 10),    C("DESCRIP", 50),   N("CANTID", 10, 2),
          C("UNIDAD", 10),    N("BASE", 4),       N("ALTO", 3),       N("LARG", 9, 2),
          N("FACTOR", 10, 4), N("COSTO", 11, 4),  N("PRECMADE", 9, 3), N("PRECSIN5", 9, 3),
          N("PRECIO", 12, 3), N("PORUTIL", 7, 2), C("FECHVAL", 10)};
}

// The header fields of a sales document, shared by invoices and orders.
std::vector<Column> salesHeaderColumns() {
  return {C("NUMFAC", 8),  C("FECHVAL", 10),  N("NUMCLI", 8),     C("NOMCLI", 50),
          C("DIRCLI", 50), C("ENT_PER", 50),  C("ENT_TEL", 50),   N("TOTAL", 12, 2),
          C("OBSGEN", 50), N("CONDIC", 1)};
}

std::vector<TableSchema> build() {
  std::vector<TableSchema> t;
  auto add = [&t](const char* name, Folder f, Owner o, std::vector<Column> cols, Tags tags = {}) {
    t.push_back({name, f, o, std::move(cols), std::move(tags)});
  };

  // Station file and company parameters.
  add("RUTAFILE", Folder::Station, Owner::System,
      {C("DATAPATH", 200), C("DATACENTER", 200), C("LOCALPATH", 200), C("TMPPATH", 200),
       N("GARITA", 1), C("PORT_FACT", 120), C("PORT_RECI", 120)});
  add("PARAMET", Folder::Data, Owner::System,
      {C("EMPRESA", 60), C("DIRECCION", 80), Any(C("TELEFONO1", 20)), Any(C("TELEFONO2", 20)),
       Any(C("FAX", 20)), N("NUM_EMP", 1), N("MES_CORR", 2), N("ANO_CORR", 4),
       Any(N("ANTIGCXC", 3)), Any(N("IMPREC_CXC", 1))});

  // Users and rights, kept by the firm's other system.
  add("USUARIOS", Folder::Data, Owner::UsersRights,
      {C("USERNAME", 10), C("CLAVE", 10), N("CODUSER", 2)}, {tag("user1", "username")});
  add("PERFIL", Folder::Data, Owner::UsersRights, {N("CODUSER", 2), N("MODULO", 2), N("OPC", 4)},
      {tag("PERFIL1", "STR(coduser,2)+STR(modulo,2)+STR(opc,4)")});

  // Pending orders, their lines, deliveries, line movements, counters.
  add("PEDIDOS", Folder::Data, Owner::System,
      {C("FACTURA", 8), D("FECHA"), C("NOMBRE", 50), N("NUMCLI", 8), C("ENTREGARA", 50),
       C("ENT_TEL", 50), C("DIRECCION", 50), D("FECHASIS"), C("HORASIS", 8), C("ENTREGA", 10)},
      {tag("pfactura", "factura")});
  add("DPEDIDOS", Folder::Data, Owner::System,
      {C("FACTURA", 8), N("LINEA", 3), C("CODIGO", 10), C("DESPROD", 50), N("CANTIDAD", 10, 2),
       C("UNIDAD", 10), N("ENTREGADO", 10, 2), N("PORENTREGA", 10, 2), C("ENLACE", 11),
       N("BASE", 4), N("ALTO", 3), N("LARG", 9, 2), N("COSTO", 11, 4), N("PRECMADE", 9, 3),
       N("PRECSIN5", 9, 3), N("FACTOR", 10, 4), C("UNIMIN", 10)},
      {tag("dpfactura", "factura"), tag("DPENLACE", "enlace")});
  add("MENTREGA", Folder::Data, Owner::System,
      {N("NUMENT", 10), C("NUMFAC", 8), D("FECHA"), C("HORA", 8), C("RECIBIDO", 60),
       N("E_ORIGINAL", 1), N("E_COPIA1", 1), N("E_COPIA2", 1), N("R_ORIGINAL", 1),
       N("R_COPIA1", 1), N("R_COPIA2", 1), N("CLIENTRET", 1), N("CONDUCTOR", 5),
       N("VEHICULO", 5), C("AYUDANTE", 50), C("ENTREGARA", 50), C("ENT_TEL", 50),
       C("USUARIO", 20), N("GARITA", 1), C("NUMRECIBO", 8), T("F_RECIBIDO"), C("USER_DOC", 20),
       C("OBSERVA", 30)},
      {tag("MENT1", "nument"), tag("MENT2", "numfac")});
  add("ENTREGAS", Folder::Data, Owner::System,
      {D("FECHA"), C("FACTURA", 8), N("LINEA", 3), C("CODIGO", 10), N("CANTIDAD", 10, 2),
       C("ENLACE", 11), D("FECHASIS"), C("HORASIS", 8), C("USUARIO", 20), C("EXPLICA", 100),
       N("NUMENT", 10), C("NREGRESO", 8), C("OBSERVA", 80), C("NUMNDC", 10)},
      {tag("EENLACE", "enlace"), tag("EREGRESO", "nregreso")});
  add("NUMEROS", Folder::Data, Owner::System,
      {N("NOPED", 10), N("NREGRESO", 10), N("NSALREG", 10)});

  // Sales system.
  {
    auto v = salesHeaderColumns();
    v.push_back(Any(N("CODVEN", 3)));
    v.push_back(L("IMPRESA"));
    add("VENTAS", Folder::Data, Owner::SalesSystem, v, {tag("venta1", "numfac")});
  }
  add("ORDEN1", Folder::Data, Owner::SalesSystem, salesHeaderColumns(), {tag("ord11", "numfac")});
  add("DETVENTA", Folder::Data, Owner::SalesSystem, salesLineColumns(),
      {tag("devta1", "numfac"), tag("devta4", "numfac+codigo")});
  {
    // Order lines carry the fields of invoice lines; only those copied into order lines are read.
    auto v = salesLineColumns();
    for (Column& c : v)
      if (c.name == "PRECIO" || c.name == "PORUTIL" || c.name == "FECHVAL") c.optional = true;
    add("ORDEN2", Folder::Data, Owner::SalesSystem, v, {tag("ord21", "numfac")});
  }
  add("CLIENTES", Folder::Data, Owner::SalesSystem,
      {N("NUMCLI", 8), C("NOMCLI", 50), C("DIRCLI", 50), C("CEDCLI", 20), N("SALDO", 12, 2)},
      {tag("clientes", "numcli")});
  add("HISTOCXC", Folder::Data, Owner::SalesSystem,
      {C("NUMDOC", 8), N("CODTRA", 2), N("CREDITO", 12, 2), N("NUMCLI", 8)},
      {tag("hcxc2", "numdoc")});
  add("VENTATMP", Folder::Data, Owner::SalesSystem,
      {N("NUMID", 10), N("NUMCLI", 8), C("NOMCLI", 50), C("DIRCLI", 50), C("TELCLI", 20),
       C("USUARIO", 20), N("CONDIC", 1), Any(C("NUMORD", 10)), Any(C("NUMCOT", 10)),
       C("PAGO", 20), C("ENTREGA", 10), C("OBSGEN", 50), N("TOTGRAB", 12, 2), N("DESGRA", 12, 2),
       N("ITBM", 12, 2), N("TOTNGRAB", 12, 2), N("DESNGR", 12, 2), N("MISCEL", 12, 2),
       N("TOTAL", 12, 2)});
  add("DEVTATMP", Folder::Data, Owner::SalesSystem,
      {N("NUMID", 10), N("CANTID", 10, 2), C("UNIDAD", 10), C("CODIGO", 10), C("DESCRIP", 60),
       N("PRECSIN5", 9, 3), N("PRECMADE", 9, 3), N("LARG", 9, 2), C("GRABADO", 1),
       N("PORDES", 6, 2), N("SUBTOT", 12, 2)},
      {tag("DVTMP1", "numid")});
  add("MENSFACT", Folder::Data, Owner::SalesSystem, {C("LINEA1", 80), C("LINEA2", 80)});

  // Order requests, in the central data folder.
  add("OPEDIDOS", Folder::Central, Owner::System,
      {C("NOPED", 8), D("FECHAOP"), C("FACTURA", 8), D("FECHA"), C("NOMBRE", 50), N("NUMCLI", 8),
       C("ENTREGARA", 50), C("DIRECCION", 50), D("FECHASIS"), C("HORASIS", 8), N("DEPTO", 4),
       C("OBSERVA", 80), C("USUARIO", 20), C("ESTATUS", 1), N("NUM_EMP", 1), D("FTERMPED"),
       M("OBSESTAT")},
      {tag("pfactura", "factura+noped"), tag("pnoped", "noped+ALLTRIM(STR(num_emp))")});
  add("DOPEDIDOS", Folder::Central, Owner::System,
      {C("NOPED", 8), C("FACTURA", 8), N("LINEA", 3), C("CODIGO", 10), C("DESPROD", 50),
       N("CANTIDAD", 10, 2), C("UNIDAD", 10), N("ENTREGADO", 10, 2), N("PORENTREGA", 10, 2),
       C("ENLACE", 11), N("BASE", 4), N("ALTO", 3), N("LARG", 9, 2), N("COSTO", 11, 4),
       N("PRECMADE", 9, 3), N("PRECSIN5", 9, 3), N("FACTOR", 10, 4), C("UNIMIN", 10),
       C("SOLICITADO", 1), N("NUM_EMP", 1), C("NOMPROV", 30), D("FECHSOL")},
      {tag("doped2", "noped+codigo+ALLTRIM(STR(linea))+ALLTRIM(STR(num_emp))"),
       tag("dpfactura", "factura")});
  add("DEPTOS", Folder::Central, Owner::Departments, {N("CODIGO", 4), C("NOMBRE", 40)},
      {tag("DEPTO1", "codigo")});

  // Fleet and shipping.
  add("CARROS", Folder::Data, Owner::System, {N("CODIGO", 5), C("NOMBRE", 60)});
  add("CHOFER", Folder::Data, Owner::System, {N("CODIGO", 5), C("NOMBRE", 60)});
  add("MOVCARRO", Folder::Data, Owner::System,
      {D("FECHA"), N("NSALREG", 10), N("CODCAR", 5), C("H_SAL", 8), C("H_REG", 8), N("K_SAL", 15),
       N("K_REG", 15), N("CODCHOF", 5), N("CANTENT", 3), C("DETENT", 100)},
      {tag("MOV1", "nsalreg")});
  add("FACENVIO", Folder::Data, Owner::System,
      {D("FECHA"), C("FECHVALN", 8), C("NUMFAC", 8), D("FECHFAC"), N("CONDIC", 1), N("NUMCLI", 8),
       C("NOMCLI", 50), C("DIRCLI", 50), C("OBSGEN", 50), N("CODCHOF", 5), C("H_SAL", 8),
       C("USUARIO", 20), C("ENVIADA", 1), C("COMPLETA", 1)},
      {tag("FE1", "fechvaln+numfac+enviada")});

  // Return requests.
  add("ENTREGA2", Folder::Data, Owner::System,
      {C("FACTURA", 8), D("FECHA"), C("CODIGO", 10), C("DESPROD", 50), N("CANTIDAD", 10, 2),
       N("CANTENT", 10, 2), C("UNIDAD", 10), C("NOMCLI", 50), C("DIRECCION", 50), D("FECHASIS"),
       C("HORASIS", 8), C("USUARIO", 20), C("ENLACE", 11), C("EXPLICA", 100), N("NUMENT", 10),
       C("NREGRESO", 8), C("OBSERVA", 80), C("ESTATUS", 1), N("LINEA", 3), D("FECHAAPRO"),
       T("HORAAPRO"), C("USERAPRO", 20), D("FECHAPROC"), T("HORAPROC"), C("USERPROC", 20),
       C("NUMNDC", 10)},
      {tag("EENTREGA", "nument"), tag("EREGRESO", "nregreso")});

  // Inventory.
  add("PRODUCTO", Folder::CentralAndData, Owner::System,
      {C("CODIGO", 10), C("DESCRIP", 30), C("CODCAT", 3), C("UNIVTA1", 10), N("CTOPROM", 7, 2),
       N("PRECIO11", 7, 2), N("PRECIO12", 7, 2), N("PRECIO13", 7, 2), N("EXISTEN", 11, 2),
       C("ESTADO", 10)},
      {tag("produ1", "codigo"), tag("produ2", "descrip")});
  add("CATEGOR", Folder::Data, Owner::System, {C("CODCAT", 3), C("NOMCAT", 30), N("SECUENCIA", 6)},
      {tag("categ1", "codcat"), tag("categ2", "nomcat")});
  add("PROVEED", Folder::Data, Owner::Suppliers,
      {N("NUMPRO", 7), C("NOMPRO", 40), C("RUC", 20), C("DIRPRO", 60)},
      {tag("prove1", "numpro"), tag("prove2", "nompro")});
  add("KARDEX01", Folder::Data, Owner::System,
      {C("FECHVAL", 10), C("FECHVALN", 8), C("CODIGO", 10), C("TRANSAC", 2), C("DETALLE", 10),
       C("DOCUMENTO", 8), N("CANTIDAD", 11, 2), C("UNIDAD", 10), C("EXPLICA", 30), N("NUMPRO", 7)});
  return t;
}

// The kind of value a field type holds, so that a table written by another
// program with I or B numbers still passes where the schema says N.
char kindOf(char type) {
  switch (type) {
    case 'N': case 'F': case 'I': case 'B': case 'Y': return 'N';
    case 'C': case 'V': return 'C';
    case 'M': return 'M';
    default: return type;
  }
}

const char* kindName(char kind) {
  switch (kind) {
    case 'C': return "text";
    case 'N': return "number";
    case 'D': return "date";
    case 'T': return "date-time";
    case 'L': return "logical";
    case 'M': return "memo";
    default: return "unknown";
  }
}

}  // namespace

std::vector<xbase::FieldSpec> TableSchema::fieldSpecs() const {
  std::vector<xbase::FieldSpec> out;
  out.reserve(columns.size());
  for (const Column& c : columns) out.push_back({c.name, c.type, c.length, c.decimals});
  return out;
}

const Column* TableSchema::column(std::string_view n) const {
  std::string u = upper(n);
  for (const Column& c : columns)
    if (c.name == u) return &c;
  return nullptr;
}

const std::vector<TableSchema>& allTables() {
  static const std::vector<TableSchema> tables = build();
  return tables;
}

const TableSchema& tableSchema(std::string_view name) {
  std::string u = upper(name);
  for (const TableSchema& t : allTables())
    if (t.name == u) return t;
  throw xbase::Error(xbase::kAliasNotFound, "No table " + std::string(name) + " in the data model");
}

void checkFields(const TableSchema& schema, const std::vector<xbase::Field>& fields,
                 std::string_view fileName) {
  for (const Column& c : schema.columns) {
    if (c.optional) continue;
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const xbase::Field& f) { return upper(f.name) == c.name; });
    if (it == fields.end())
      throw xbase::Error(xbase::kFieldNotFound, "Table " + schema.name + " (" +
                                                    std::string(fileName) + ") lacks the field " +
                                                    c.name);
    if (!c.anyType && kindOf(it->type) != kindOf(c.type))
      throw xbase::Error(xbase::kDataTypeMismatch,
                         "Field " + c.name + " of table " + schema.name + " (" +
                             std::string(fileName) + ") is " + kindName(kindOf(it->type)) +
                             ", expected " + kindName(kindOf(c.type)));
  }
}

void checkFields(const TableSchema& schema, const xbase::Table& table) {
  checkFields(schema, table.fields(), table.path().string());
}

const char* folderName(Folder f) {
  switch (f) {
    case Folder::Station: return "station folder";
    case Folder::Data: return "data folder";
    case Folder::Central: return "central data folder";
    case Folder::CentralAndData: return "central data folder and data folder";
  }
  return "";
}

const char* ownerName(Owner o) {
  switch (o) {
    case Owner::System: return "this system";
    case Owner::SalesSystem: return "sales system";
    case Owner::UsersRights: return "users and rights";
    case Owner::Departments: return "departments";
    case Owner::Suppliers: return "suppliers";
  }
  return "";
}

}  // namespace model
