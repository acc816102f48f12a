#include "forms/table_source.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "forms/forms_support.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "xbase/error.h"
#include "xbase/table.h"

using xbase::Value;

namespace {

// Order lines of two documents; the grid shows those of one.
struct Lines {
  QTemporaryDir dir;
  std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "dpedidos.dbf";
  std::unique_ptr<xbase::Table> table;

  Lines() {
    xbase::TagSpec tag;
    tag.name = "dpfactura";
    tag.expr = "FACTURA+STR(LINEA,3)";
    xbase::CreateOptions o;
    o.tags = {tag};
    table = xbase::Table::create(path, {{"FACTURA", 'C', 8}, {"LINEA", 'N', 3}, {"DESPROD", 'C', 20},
                                        {"CANTIDAD", 'N', 10, 2}}, o);
    // Out of order on disk: the grid follows the tag.
    add("00000001", 3, "CAL", 2);
    add("00000002", 1, "ARENA FINA", 3);
    add("00000001", 2, "VARILLA 3/8", 120.5);
    add("00000001", 1, "CEMENTO GRIS", 40);
    table->setOrder("dpfactura");
    table->setFilter([](const xbase::Table& t) { return t.get("FACTURA").str() == "00000001"; });
    table->goTop();
  }
  void add(const char* doc, int line, const char* what, double qty) {
    table->append({{"FACTURA", Value(doc)}, {"LINEA", Value(line)}, {"DESPROD", Value(what)},
                   {"CANTIDAD", Value(qty)}});
  }
};

struct GridOver {
  Lines lines;
  forms::TableSource source{*lines.table};
  QDialog dlg;
  forms::Grid* grid = new forms::Grid;
  GridOver() {
    (new QVBoxLayout(&dlg))->addWidget(grid);
    grid->setColumns({{"LINEA", "linea"}, {"DESCRIPCION", "desprod", 0, true, true}, {"CANTIDAD", "cantidad", 0, true}});
    grid->setSource(&source);
    EXPECT_TRUE(formstest::showActive(dlg));
    grid->setFocus();
  }
  ~GridOver() { grid->setSource(nullptr); }
};

}  // namespace

TEST(TableSource, GridShowsTheTablesOrderAndFilterAndMovesItsRecordPointer) {
  GridOver g;
  ASSERT_EQ(g.source.rowCount(), 3);
  EXPECT_EQ(g.grid->cellText(0, "desprod"), "CEMENTO GRIS");
  EXPECT_EQ(g.grid->cellText(1, "cantidad"), "120.50");  // the field's decimals
  EXPECT_EQ(g.grid->cellText(2, "linea"), "3");
  EXPECT_EQ(g.source.width("desprod"), 20);
  QTest::keyClick(g.grid, Qt::Key_Down);
  EXPECT_EQ(g.lines.table->get("LINEA"), Value(2));
  // Reading the rows again leaves the pointer where the window put it.
  g.lines.table->goBottom();
  g.grid->refresh();
  EXPECT_EQ(g.lines.table->get("LINEA"), Value(3));
  EXPECT_EQ(g.grid->currentIndex().row(), 2);
  EXPECT_THROW(g.source.value(0, "nosuch"), xbase::Error);
}

TEST(TableSource, EditsAndDeleteMarksGoStraightToTheSharedFile) {
  GridOver g;
  g.grid->setEditable(true);
  g.grid->setDeleteMark(true);
  const auto* m = g.grid->model();
  ASSERT_TRUE(m->flags(m->index(1, g.grid->columnOf("cantidad"))) & Qt::ItemIsEditable);
  g.grid->model()->setData(m->index(1, g.grid->columnOf("cantidad")), "99.5");
  g.grid->model()->setData(m->index(0, g.grid->columnOf("desprod")), "cemento blanco");

  auto other = xbase::Table::open(g.lines.path);  // another station
  other->setOrder("dpfactura");
  ASSERT_TRUE(other->seek(Value("00000001  2")));
  EXPECT_EQ(other->get("CANTIDAD"), Value(99.5));
  ASSERT_TRUE(other->seek(Value("00000001  1")));
  EXPECT_EQ(other->get("DESPROD").str().substr(0, 14), "CEMENTO BLANCO");

  // Too long for the field: the engine's error is shown and nothing is written.
  const std::string tooLong(25, 'A');
  std::string message;
  try {
    other->set("DESPROD", Value(tooLong));
  } catch (const xbase::Error& e) {
    message = e.what();
  }
  ASSERT_FALSE(message.empty());
  {
    forms::ScriptedPrompter script;
    script.expectError(QString::fromStdString(message));
    EXPECT_FALSE(g.grid->model()->setData(m->index(0, g.grid->columnOf("desprod")), QString::fromStdString(tooLong)));
  }
  other->refresh();
  EXPECT_EQ(other->get("DESPROD").str().substr(0, 14), "CEMENTO BLANCO");

  g.grid->deleteRow(2);
  EXPECT_EQ(g.source.rowCount(), 2);
  other->goTop();
  EXPECT_EQ(other->count(), 3u);  // the other document's line and two left here

  // The other station appends a line of this document: the next re-read shows it.
  other->append({{"FACTURA", Value("00000001")}, {"LINEA", Value(4)}, {"DESPROD", Value("CLAVOS")},
                 {"CANTIDAD", Value(5.0)}});
  g.grid->refresh();
  ASSERT_EQ(g.source.rowCount(), 3);
  EXPECT_EQ(g.grid->cellText(2, "desprod"), "CLAVOS");
}
