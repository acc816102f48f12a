#pragma once
// What the inventory window writes, without its controls: new products
// numbered within their category, new categories, renames, and stock
// movements with their log rows. Every number is taken under a lock, so two
// stations never obtain the same one, and stock is raised from the value read
// under the product row's lock, so movements saved at once at two stations
// both count.
#include <cstdint>
#include <functional>
#include <string>

#include "xbase/value.h"

namespace xbase {
class Table;
}

namespace inventory {

// Locks the current row of a table until the caller unlocks it; the windows
// wait with the "Bloqueando Registro..." notice (shell::netok).
using RowLock = std::function<void(xbase::Table&)>;
// Keeps trying until the row lock holds, with nothing shown.
void waitForRow(xbase::Table& t);

struct Product {
  std::string descrip, univta1;
  double ctoprom = 0, precio11 = 0, precio12 = 0, precio13 = 0;
  double existen = 0;
};

// Adds the product to the category at that row of CATEGOR: under the row's
// lock (and the table's numbering lock) the category's SECUENCIA is raised by
// 1 and the product stored with the code it gives. Returns the code. Throws
// xbase::Error, writing nothing, when the category has numbered 999999 products.
std::string addProduct(xbase::Table& producto, xbase::Table& categor, uint32_t categoryRow,
                       const Product& p, const RowLock& lock = waitForRow);
// Replaces the description, unit, cost and prices of the product at that row
// under its lock; code, category and stock stay as they are.
void changeProduct(xbase::Table& producto, uint32_t row, const Product& p, const RowLock& lock = waitForRow);

// The code the next category would get: the highest code so far plus 1 ("001"
// for the first). Shown only: it reserves nothing.
std::string proposedCategoryCode(xbase::Table& categor);
// Stores a category with the next code and a counter of 0, under the table's
// numbering lock. Returns the code. Throws xbase::Error, writing nothing,
// when the codes have reached 999.
std::string addCategory(xbase::Table& categor, const std::string& name);
// Replaces the category's name under its row lock.
void renameCategory(xbase::Table& categor, uint32_t row, const std::string& name,
                    const RowLock& lock = waitForRow);

struct Movement {
  xbase::Date date;
  std::string codigo;
  double cantidad = 0;  // signed: an output is negative
  std::string documento, unidad, explica;
  int64_t numpro = 0;   // entries only; outputs store 0
};

// Logs the movement in KARDEX01 and adds its quantity to the stock of the
// product with that code, read and written under the product row's lock.
// False when no product has the code: the movement stays logged, no stock
// changes. Throws xbase::Error for a quantity of 0 or an empty date, writing nothing.
bool recordMovement(xbase::Table& kardex, xbase::Table& producto, const Movement& m,
                    const RowLock& lock = waitForRow);

}  // namespace inventory
