#include "forms/grid.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include "forms/controls.h"
#include "forms/focus.h"
#include "forms/forms_support.h"
#include "forms/scripted.h"

using xbase::Value;

namespace {

// The lines of a document: the work table of a line-selection dialog.
std::unique_ptr<forms::MemorySource> lines() {
  auto s = std::make_unique<forms::MemorySource>(
      std::vector<std::string>{"descrip", "codigo", "cantid", "unidad", "marca"});
  s->append({Value("CEMENTO GRIS 42.5 KG   "), Value("001-000025"), Value(40.0), Value("SACO"), Value(" ")});
  s->append({Value("VARILLA 3/8"), Value("002-000007"), Value(120.5), Value("UNIDAD"), Value(" ")});
  s->append({Value("ARENA FINA"), Value("003-000001"), Value(3.0), Value("M3"), Value(" ")});
  return s;
}

std::vector<forms::Column> lineColumns() {
  return {{"DESCRIPCION DEL PRODUCTO", "descrip", 0, false, false, -1},
          {"CODIGO", "codigo"},
          {"CANTIDAD", "cantid", 0, true, false, 2},
          {"UNIDAD", "unidad", 0, true, true, -1},
          {"X", "marca"}};
}

struct GridForm {
  std::unique_ptr<forms::MemorySource> rows = lines();  // outlives the grid
  QDialog dlg;
  forms::Grid* grid = new forms::Grid;
  forms::Button* select = new forms::Button("\\<Seleccionar");
  int selected = -1;

  GridForm() {
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(grid);
    l->addWidget(select);
    grid->setColumns(lineColumns());
    grid->setSource(rows.get());
    select->onClick([this] { selected = grid->currentRow(); });
    EXPECT_TRUE(formstest::showActive(dlg));
    grid->setFocus();
    formstest::settle();
  }
};

}  // namespace

TEST(Grid, ShowsTheRowsAndFollowsTheSourcesCurrentRow) {
  GridForm f;
  EXPECT_EQ(f.grid->model()->rowCount(), 3);
  EXPECT_EQ(f.grid->cellText(0, "descrip"), "CEMENTO GRIS 42.5 KG");
  EXPECT_EQ(f.grid->cellText(1, "cantid"), "120.50");
  EXPECT_EQ(f.grid->currentRow(), 0);
  QTest::keyClick(f.grid, Qt::Key_Down);
  EXPECT_EQ(f.rows->currentRow(), 1);
  EXPECT_TRUE(f.grid->selectionModel()->isRowSelected(1, {}));
  // The window's code moves the source; the grid follows on refresh.
  f.rows->setCurrentRow(2);
  f.grid->refresh();
  EXPECT_EQ(f.grid->currentIndex().row(), 2);
}

TEST(Grid, EnterPressesTheNamedButtonOnTheCurrentRow) {
  GridForm f;
  f.grid->setEnterButton(f.select);
  QTest::keyClick(f.grid, Qt::Key_Down);
  QTest::keyClick(f.grid, Qt::Key_Return);
  formstest::settle();
  EXPECT_EQ(f.selected, 1);
  EXPECT_EQ(f.dlg.focusWidget(), f.select);

  // Without the assignment Enter does nothing of the kind.
  f.selected = -1;
  f.grid->setEnterButton(nullptr);
  f.grid->setFocus();
  QTest::keyClick(f.grid, Qt::Key_Return);
  formstest::settle();
  EXPECT_EQ(f.selected, -1);
}

TEST(Grid, F5MarksAndF6UnmarksTheCurrentLine) {
  GridForm f;
  forms::MemorySource& rows = *f.rows;
  f.grid->setKeyAction(Qt::Key_F5, [&rows] { rows.at(rows.currentRow(), "marca") = Value("X"); });
  f.grid->setKeyAction(Qt::Key_F6, [&rows] { rows.at(rows.currentRow(), "marca") = Value(" "); });
  QTest::keyClick(f.grid, Qt::Key_F5);
  QTest::keyClick(f.grid, Qt::Key_Down);
  QTest::keyClick(f.grid, Qt::Key_Down);
  QTest::keyClick(f.grid, Qt::Key_F5);
  QTest::keyClick(f.grid, Qt::Key_F6);
  QTest::keyClick(f.grid, Qt::Key_Up);
  QTest::keyClick(f.grid, Qt::Key_F5);
  EXPECT_EQ(f.grid->cellText(0, "marca"), "X");
  EXPECT_EQ(f.grid->cellText(1, "marca"), "X");
  EXPECT_EQ(f.grid->cellText(2, "marca"), "");
  f.grid->setKeyAction(Qt::Key_F5, nullptr);
  QTest::keyClick(f.grid, Qt::Key_Down);
  QTest::keyClick(f.grid, Qt::Key_F5);
  EXPECT_EQ(f.grid->cellText(2, "marca"), "");
}

TEST(Grid, EditableCellsAreWrittenAtOnceReadOnlyOnesNever) {
  GridForm f;
  f.grid->setEditable(true);
  const auto* m = f.grid->model();
  struct Case { int row; const char* field; const char* typed; Value stored; };
  const Case cases[] = {
      {1, "cantid", "75.25", Value(75.25)},
      {0, "cantid", "1,500", Value(1500.0)},
      {2, "unidad", "m3 cubico", Value("M3 CUBICO")},  // the column forces capitals
      {0, "cantid", "abc", Value(1500.0)},             // not a number: nothing written
      {0, "codigo", "999", Value("001-000025")},       // read-only column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QModelIndex i = m->index(c.row, f.grid->columnOf(c.field));
    f.grid->setCurrentIndex(i);
    if (m->flags(i) & Qt::ItemIsEditable) {
      QTest::keyClick(f.grid, Qt::Key_F2);
      QWidget* editor = f.grid->indexWidget(i) ? f.grid->indexWidget(i) : QApplication::focusWidget();
      ASSERT_NE(editor, nullptr);
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editor, c.typed);
      QTest::keyClick(editor, Qt::Key_Return);
      formstest::settle();
    } else {
      QTest::keyClicks(f.grid, c.typed);
    }
    EXPECT_EQ(f.rows->value(c.row, c.field), c.stored);
  }
  f.grid->setEditable(false);
  EXPECT_FALSE(m->flags(m->index(1, f.grid->columnOf("cantid"))) & Qt::ItemIsEditable);
}

TEST(Grid, DeleteMarkRemovesTheRow) {
  GridForm f;
  f.grid->setDeleteMark(true);
  EXPECT_EQ(f.grid->columnOf("descrip"), 1);
  const QAbstractItemModel* m = f.grid->model();
  const QRect mark = f.grid->visualRect(m->index(1, 0));
  QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, mark.center());
  formstest::settle();
  ASSERT_EQ(f.rows->rowCount(), 2);
  EXPECT_EQ(f.grid->cellText(1, "codigo"), "003-000001");
  EXPECT_EQ(f.grid->currentRow(), 1);
  QTest::keyClick(f.grid, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(f.rows->rowCount(), 1);

  // A read-only source refuses quietly: the grid cannot delete from it.
  forms::MemorySource ro({"a"}, false);
  ro.append({Value("x")});
  f.grid->setColumns({{"A", "a"}});
  f.grid->setSource(&ro);
  f.grid->deleteRow(0);
  EXPECT_EQ(ro.rowCount(), 1);
}

TEST(Grid, SharedGridsReadTheSourceAgainEveryFiveSeconds) {
  GridForm f;
  EXPECT_FALSE(f.grid->shared());
  f.grid->setShared(true);
  EXPECT_TRUE(f.grid->shared());
  EXPECT_EQ(f.grid->refreshInterval(), 5000);
  // Another station appends a line: it shows on the next re-read.
  f.rows->append({Value("CAL"), Value("004-000002"), Value(1.0), Value("SACO"), Value(" ")});
  f.grid->refresh();
  EXPECT_EQ(f.grid->model()->rowCount(), 4);
  EXPECT_EQ(f.grid->cellText(3, "descrip"), "CAL");
}

TEST(Grid, EnteringTheGridRunsItsEnterHandler) {
  GridForm f;
  int entered = 0;
  forms::onEnter(f.grid, [&entered] { ++entered; });
  f.select->setFocus();
  formstest::settle();
  QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {},
                    f.grid->visualRect(f.grid->model()->index(2, 0)).center());
  formstest::settle();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(f.grid->currentRow(), 2);
}

namespace {

// Rows of a table: a 60-character client name and a 10-character unit.
class Clients : public forms::MemorySource {
 public:
  Clients() : MemorySource({"nombre", "unidad"}) {
    append({Value(std::string(60, 'W')), Value("SERVICIOS")});
  }
  int width(std::string_view field) const override { return field == "nombre" ? 60 : 10; }
};

}  // namespace

TEST(Grid, ColumnsAsWideAsTheirFieldWithinTheViewOneLineACell) {
  Clients rows;
  const QFontMetrics fm = QWidget().fontMetrics();
  const int unitText = fm.horizontalAdvance("SERVICIOS");
  struct Case {
    int gridWidth;
    bool wholeName;  // the 60 characters fit the room
  } const cases[] = {{1000, true}, {420, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gridWidth);
    QDialog dlg;
    auto* grid = new forms::Grid(&dlg);
    grid->setColumns({{"CLIENTE", "nombre"}, {"Unidad", "unidad"}});
    grid->setSource(&rows);
    grid->resize(c.gridWidth, 200);
    dlg.resize(c.gridWidth, 200);
    ASSERT_TRUE(formstest::showActive(dlg));
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_EQ(grid->textElideMode(), Qt::ElideRight);
    const int room = grid->viewport()->width();
    EXPECT_GE(grid->columnWidth(1), unitText) << "a unit in capitals shown whole";
    EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1), room);
    if (c.wholeName) {
      EXPECT_GE(grid->columnWidth(0), fm.horizontalAdvance(QString(60, 'N')));
    } else {
      EXPECT_GE(grid->columnWidth(0), room / 2) << "the name takes the room the unit leaves";
    }
  }
}
