#include "inventory/stock.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "model/numbering.h"
#include "model/numbers.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace inventory {
namespace {

constexpr int64_t kMaxProducts = 999999;
constexpr int kMaxCategories = 999;

std::string trimmed(const xbase::Value& v) {
  if (v.type() != xbase::Type::Character) return {};
  return std::string(model::trimBlanks(v.str()));
}

std::string cut(const std::string& s, size_t width) { return s.size() <= width ? s : s.substr(0, width); }

// Unlocks a row when the update is done, whatever happened.
struct RowUnlock {
  xbase::Table& t;
  uint32_t row;
  ~RowUnlock() { t.unlock(row); }
};

void lockRow(xbase::Table& t, uint32_t row, const RowLock& lock) {
  if (!t.go(row))
    throw xbase::Error(xbase::kRecordOutOfRange,
                       "Row " + std::to_string(row) + " of " + t.path().string() + " does not exist");
  lock(t);
}

// The table's order and row as the caller's list left them, put back after a look-up.
struct KeepPlace {
  xbase::Table& t;
  std::string order = t.order();
  uint32_t row = t.recno();
  ~KeepPlace() {
    try {
      t.setOrder(order);
      if (!t.go(row)) t.goTop();
    } catch (...) {
    }
  }
};

}  // namespace

void waitForRow(xbase::Table& t) {
  while (!t.lock()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string addProduct(xbase::Table& producto, xbase::Table& categor, uint32_t categoryRow, const Product& p,
                       const RowLock& lock) {
  lockRow(categor, categoryRow, lock);
  RowUnlock unlock{categor, categoryRow};
  categor.refresh();
  const std::string category = trimmed(categor.get("CODCAT"));
  const xbase::Value last = categor.get("SECUENCIA");
  if (last.type() == xbase::Type::Numeric && std::llround(last.num()) >= kMaxProducts)
    throw xbase::Error(xbase::kValueTooLong, "Category " + category + " of " + categor.path().string() +
                                                 " has numbered its 999999 products");
  std::string code;
  model::takeRowCounter(categor, categoryRow, "SECUENCIA", [&](int64_t n) {
    code = model::productCode(category, n);
    producto.append({{"CODIGO", xbase::Value(code)},
                     {"DESCRIP", xbase::Value(cut(p.descrip, 30))},
                     {"CODCAT", xbase::Value(category)},
                     {"UNIVTA1", xbase::Value(cut(p.univta1, 10))},
                     {"CTOPROM", xbase::Value(p.ctoprom)},
                     {"PRECIO11", xbase::Value(p.precio11)},
                     {"PRECIO12", xbase::Value(p.precio12)},
                     {"PRECIO13", xbase::Value(p.precio13)},
                     {"EXISTEN", xbase::Value(p.existen)},
                     {"ESTADO", xbase::Value("ACTIVO")}});
  });
  return code;
}

void changeProduct(xbase::Table& producto, uint32_t row, const Product& p, const RowLock& lock) {
  lockRow(producto, row, lock);
  RowUnlock unlock{producto, row};
  producto.replace({{"DESCRIP", xbase::Value(cut(p.descrip, 30))},
                    {"UNIVTA1", xbase::Value(cut(p.univta1, 10))},
                    {"CTOPROM", xbase::Value(p.ctoprom)},
                    {"PRECIO11", xbase::Value(p.precio11)},
                    {"PRECIO12", xbase::Value(p.precio12)},
                    {"PRECIO13", xbase::Value(p.precio13)}});
}

namespace {

// The highest category code so far, read from every live row so that neither
// the list's order nor its index matter; "" when there is none.
std::string highestCategoryCode(xbase::Table& categor) {
  KeepPlace keep{categor};
  std::string best;
  const uint32_t count = categor.recordCount();
  for (uint32_t n = 1; n <= count; ++n) {
    if (!categor.go(n) || categor.deleted()) continue;
    const std::string code = trimmed(categor.get("CODCAT"));
    if (code.size() > best.size() || (code.size() == best.size() && code > best)) best = code;
  }
  return best;
}

}  // namespace

std::string proposedCategoryCode(xbase::Table& categor) {
  return model::nextCategoryCode(highestCategoryCode(categor));
}

std::string addCategory(xbase::Table& categor, const std::string& name) {
  // The numbering lock stands where the system took the code without one:
  // two stations must never give two categories one code.
  model::NumberLock numbering(categor);
  const std::string code = proposedCategoryCode(categor);
  if (code.size() > 3 || std::stoi(code) > kMaxCategories)
    throw xbase::Error(xbase::kValueTooLong, "The category codes of " + categor.path().string() +
                                                 " have reached 999");
  categor.append({{"CODCAT", xbase::Value(code)},
                  {"NOMCAT", xbase::Value(cut(name, 30))},
                  {"SECUENCIA", xbase::Value(0)}});
  return code;
}

void renameCategory(xbase::Table& categor, uint32_t row, const std::string& name, const RowLock& lock) {
  lockRow(categor, row, lock);
  RowUnlock unlock{categor, row};
  categor.set("NOMCAT", xbase::Value(cut(name, 30)));
}

bool recordMovement(xbase::Table& kardex, xbase::Table& producto, const Movement& m, const RowLock& lock) {
  if (m.cantidad == 0)
    throw xbase::Error(xbase::kInvalidArgument, "A movement of " + kardex.path().string() + " needs a quantity");
  if (m.date.empty())
    throw xbase::Error(xbase::kInvalidArgument, "A movement of " + kardex.path().string() + " needs a date");
  const bool entry = m.cantidad > 0;
  kardex.append({{"FECHVAL", xbase::Value(m.date.dmy())},
                 {"FECHVALN", xbase::Value(m.date.dtos())},
                 {"CODIGO", xbase::Value(cut(m.codigo, 10))},
                 {"TRANSAC", xbase::Value(entry ? "01" : "02")},
                 {"DETALLE", xbase::Value(entry ? "ENTRADA" : "SALIDA")},
                 {"DOCUMENTO", xbase::Value(cut(m.documento, 8))},
                 {"CANTIDAD", xbase::Value(m.cantidad)},
                 {"UNIDAD", xbase::Value(cut(m.unidad, 10))},
                 {"EXPLICA", xbase::Value(cut(m.explica, 30))},
                 {"NUMPRO", xbase::Value(entry ? m.numpro : int64_t(0))}});

  KeepPlace keep{producto};
  producto.setOrder("produ1");
  if (m.codigo.empty() || !producto.seek(xbase::Value(m.codigo), xbase::SeekMode::Exact)) return false;
  const uint32_t row = producto.recno();
  lockRow(producto, row, lock);
  RowUnlock unlock{producto, row};
  // Locking read the row afresh: what another station added a moment ago counts.
  const xbase::Value before = producto.get("EXISTEN");
  const double stock = before.type() == xbase::Type::Numeric ? before.num() : 0;
  producto.set("EXISTEN", xbase::Value(std::round((stock + m.cantidad) * 100) / 100));
  return true;
}

}  // namespace inventory
