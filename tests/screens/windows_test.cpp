// Every window the program registers, opened on the demo installation at a
// 1024x768 screen as a user would open it, rendered at its real size with Qt's
// Spanish texts, and checked as a careful desktop window: no child outside its
// parent, no text cut, no two buttons on one hot key, no close box where the
// window has none. The inner dialogs of the windows are made here directly.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <map>
#include <set>

#include "app/areas.h"
#include "fleet/fleet.h"
#include "forms/application.h"
#include "forms/prompter.h"
#include "forms/render.h"
#include "forms/window.h"
#include "inventory/inventory.h"
#include "common/line_dialogs.h"
#include "orders/page_deliveries.h"
#include "orders/pedent.h"
#include "common/work_tables.h"
#include "qt_test_environment.h"
#include "reports/pending.h"
#include "reports/reports.h"
#include "requests/ordenped.h"
#include "requests/requests.h"
#include "returns/returns.h"
#include "returns/transfe3.h"
#include "returns/transfer.h"
#include "shell/acceso.h"
#include "shell/areas.h"
#include "shell/garita.h"
#include "shell/lookups.h"
#include "shipping/shipping.h"
#include "support/station_support.h"

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

// The windows drawn without a close box.
const std::set<QString> kNoCloseBox = {"FRMKAVO",  "FRMCLAVE", "ACCESO2",  "insertar", "cargafac", "selline",
                                      "entregar", "entregar2", "transfe1", "transfe2", "transfe3", "FRMMOVI",
                                      "consvta",  "consvta2", "seekcli",  "seekprod", "seekpro"};

QString nameOf(const QWidget& w) { return w.objectName().isEmpty() ? w.windowTitle() : w.objectName(); }

QString shown(QString text) {
  // "&&" is one "&"; a single "&" marks the hot key and takes no room.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// Whether a widget is Qt's own inside of another (scroll bars, viewports, editors).
bool insideScrollArea(const QWidget* c) {
  for (const QWidget* p = c->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
      return true;
  return false;
}

// What the window shows now.
void checkWhatIsShown(QWidget& w, const QString& name, const QString& page) {
  SCOPED_TRACE((name + " " + page).toStdString());
  for (QWidget* c : w.findChildren<QWidget*>()) {
    if (!c->isVisible() || c->isWindow() || insideScrollArea(c)) continue;
    const QString what = QString::fromLatin1(c->metaObject()->className()) + " " + c->objectName();
    QWidget* p = c->parentWidget();
    if (p && !qobject_cast<QAbstractScrollArea*>(p)) {
      EXPECT_TRUE(QRect(QPoint(0, 0), p->size()).contains(c->geometry()))
          << what.toStdString() << " at " << c->geometry().x() << "," << c->geometry().y() << " "
          << c->width() << "x" << c->height() << " outside " << p->metaObject()->className() << " "
          << p->width() << "x" << p->height();
    }
    const QFontMetrics fm = c->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty() && l->textFormat() != Qt::RichText &&
                                             !Qt::mightBeRichText(l->text())) {
      const QRect room = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
      const QString text = l->buddy() ? shown(l->text()) : l->text();
      if (l->wordWrap()) {
        EXPECT_LE(l->heightForWidth(l->width()), l->height() + 1) << "label cut: " << text.toStdString();
      } else {
        for (const QString& line : text.split(QLatin1Char('\n')))
          EXPECT_LE(fm.horizontalAdvance(line), room.width() + 1) << "label cut: " << line.toStdString();
      }
    } else if (auto* b = qobject_cast<QPushButton*>(c); b && !b->text().isEmpty()) {
      const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
      EXPECT_LE(fm.horizontalAdvance(shown(b->text())) + icon + 6, b->width())
          << "button cut: " << b->text().toStdString();
    } else if (auto* box = qobject_cast<QComboBox*>(c); box && !box->isEditable()) {
      QStyleOptionComboBox o;
      o.initFrom(box);
      const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box);
      for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(box->itemText(i)), text.width() + 1)
            << "list entry cut: " << box->itemText(i).toStdString();
    } else if (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c)) {
      EXPECT_LE(c->sizeHint().width(), c->width() + 1)
          << "option cut: " << static_cast<QAbstractButton*>(c)->text().toStdString();
    } else if (auto* g = qobject_cast<QGroupBox*>(c); g && !g->title().isEmpty()) {
      EXPECT_LE(fm.horizontalAdvance(shown(g->title())) + 12, g->width()) << "frame title cut: "
                                                                         << g->title().toStdString();
    } else if (auto* t = qobject_cast<QTableView*>(c)) {
      QHeaderView* h = t->horizontalHeader();
      for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s)) continue;
        const QString text = t->model()->headerData(s, Qt::Horizontal).toString();
        if (text.isEmpty()) continue;
        const int seen = std::min(h->sectionSize(s), h->viewport()->width() - h->sectionViewportPosition(s));
        EXPECT_LE(h->fontMetrics().horizontalAdvance(text) + 8, seen) << "header cut: " << text.toStdString();
      }
    }
  }

  // No two buttons the user can reach now on one hot key.
  std::map<int, QStringList> keys;
  for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    const QKeySequence k = QKeySequence::mnemonic(b->text());
    if (!k.isEmpty()) keys[k[0].toCombined()] << b->text();
  }
  for (const auto& [key, buttons] : keys)
    EXPECT_EQ(buttons.size(), 1) << "one hot key " << QKeySequence(key).toString().toStdString() << ": "
                                 << buttons.join(QStringLiteral(", ")).toStdString();
}

// The whole window, each page of its tabs in turn, and its picture.
void inspect(QWidget& w) {
  const QString name = nameOf(w);
  SCOPED_TRACE(name.toStdString());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(screen.size(), QSize(1024, 768));
  EXPECT_LE(w.frameGeometry().width(), screen.width());
  EXPECT_LE(w.frameGeometry().height(), screen.height());
  EXPECT_TRUE(screen.contains(w.frameGeometry())) << "off the screen";
  if (auto* fw = dynamic_cast<forms::Window*>(&w)) {
    if (fw->options().titleBar) {
      EXPECT_GE(w.width(), forms::titleWidth(w.windowTitle())) << "caption cut";
    }
    if (fw->options().placement == forms::WindowOptions::Placement::Maximised) {
      EXPECT_EQ(w.frameGeometry(), screen) << "maximised";
    }
    const bool noClose = kNoCloseBox.count(name) > 0;
    EXPECT_EQ(bool(w.windowFlags() & Qt::WindowCloseButtonHint), !noClose) << "close box";
    EXPECT_EQ(bool(forms::motifHints(fw->options()).functions & forms::MotifHints::FuncClose), !noClose);
  }
  const QList<QTabWidget*> tabs = w.findChildren<QTabWidget*>();
  if (tabs.isEmpty()) {
    checkWhatIsShown(w, name, QString());
  } else {
    for (QTabWidget* t : tabs) {
      const int was = t->currentIndex();
      for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabEnabled(i)) continue;
        t->setCurrentIndex(i);
        stationtest::settle();
        checkWhatIsShown(w, name, shown(t->tabText(i)));
      }
      t->setCurrentIndex(was);
    }
  }
  stationtest::settle();
  EXPECT_TRUE(forms::renderToPng(w, QString::fromStdString((stationtest::shotsFolder() / "all").string()) + "/" +
                                        name + ".png"));
}

// Shows each dialog opened, inspects it, and closes it.
class Inspector : public forms::DialogRunner {
 public:
  Inspector() : scope_(*this) {}
  std::vector<QString> seen;

  int run(QDialog& d) override {
    seen.push_back(nameOf(d));
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    stationtest::settle();
    inspect(d);
    if (auto* fw = dynamic_cast<forms::Window*>(&d)) {
      fw->finish(QDialog::Rejected);
    } else {
      d.done(QDialog::Rejected);
    }
    return QDialog::Rejected;
  }

 private:
  forms::DialogRunnerScope scope_;
};

// Answers every box with its safe answer and keeps it for the width check.
class Boxes : public forms::Prompter {
 public:
  Boxes() : scope_(*this) {}
  std::vector<forms::Box> shown;
  forms::Answer show(const forms::Box& box) override {
    shown.push_back(box);
    return box.yesNo ? forms::Answer::No : forms::Answer::Ok;
  }

 private:
  forms::PrompterScope scope_;
};

void registerEverything() { app::registerAreas(); }

class Windows : public ::testing::Test {
 protected:
  void SetUp() override { registerEverything(); }
  stationtest::Station st{"allwindows"};
  Boxes boxes;
};

}  // namespace

TEST_F(Windows, EveryRegisteredWindow) {
  shell::Garita main(st.session);
  st.session.set("BANDERA_1", xbase::Value(0));  // logged in already: no login on show
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  stationtest::settle();
  inspect(main);

  const std::vector<std::string> names = shell::areaNames();
  EXPECT_GE(names.size(), 35u);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    const QWidgetList tops = QApplication::topLevelWidgets();
    const QSet<QWidget*> before(tops.begin(), tops.end());
    Inspector inspector;
    const size_t boxesBefore = boxes.shown.size();
    shell::openArea(n, st.session, &main);
    stationtest::settle();
    // A menu or a window that is not modal is still open.
    if (QWidget* popup = QApplication::activePopupWidget()) {
      auto* menu = qobject_cast<QMenu*>(popup);
      ASSERT_NE(menu, nullptr);
      std::map<int, QStringList> keys;
      for (QAction* a : menu->actions())
        if (const QKeySequence k = QKeySequence::mnemonic(a->text()); !k.isEmpty())
          keys[k[0].toCombined()] << a->text();
      for (const auto& [key, items] : keys) EXPECT_EQ(items.size(), 1) << items.join(", ").toStdString();
      EXPECT_TRUE(forms::renderToPng(*menu, QString::fromStdString((stationtest::shotsFolder() / "all").string()) +
                                                "/" + QString::fromStdString(n) + ".png"));
      menu->close();
      stationtest::settle();
      continue;
    }
    // Closing a window deletes the windows it owns, so each is held by a guard.
    QList<QPointer<QWidget>> opened;
    for (QWidget* w : QApplication::topLevelWidgets()) opened << w;
    for (const QPointer<QWidget>& guard : opened) {
      QWidget* w = guard.data();
      if (!w || before.contains(w) || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
      inspector.seen.push_back(nameOf(*w));
      inspect(*w);
      w->close();
      stationtest::settle();
    }
    // A window that needs what its caller sets may only say so.
    if (inspector.seen.empty() && boxes.shown.size() == boxesBefore) ADD_FAILURE() << "no window opened";
  }
  for (const forms::Box& b : boxes.shown) {
    SCOPED_TRACE(b.title.toStdString() + ": " + b.text.toStdString());
    auto mb = forms::messageBox(b);
    mb->show();
    stationtest::settle();
    EXPECT_GE(mb->frameGeometry().width(), forms::titleWidth(b.title));
    mb->close();
  }
  main.finish();
}

TEST_F(Windows, InnerDialogs) {
  Inspector inspector;
  auto& s = st.session;
  for (const char* t : {"PEDIDOS", "DPEDIDOS", "MENTREGA", "ENTREGAS"}) s.tables.use(t);
  auto detped = common::makeWorkTable(st.temp, common::detpedFields());
  detped.table->append({{"DESCRIP", "CEMENTO GRIS 42.5 KG"}, {"CODIGO", "001-000025"}, {"CANTID", 40.0},
                        {"UNIDAD", "SACO"}});
  auto tmpdup = common::makeWorkTable(st.temp, common::tmpdupFields());
  {
    common::LineDialog d(s, "00001001", *detped.table);
    inspector.run(d);
  }
  {
    common::LineSelection d(*detped.table);
    inspector.run(d);
  }
  {
    common::LinePicker d(*tmpdup.table);
    inspector.run(d);
  }
  {
    orders::QuantityDialog d("001-000025", "CEMENTO GRIS 42.5 KG", 40, 0);
    inspector.run(d);
  }
  {
    requests::QuantityDialog d("001-000025", "CEMENTO GRIS 42.5 KG", 40);
    inspector.run(d);
  }
  for (auto kind : {returns::LinePicker::Kind::Origin, returns::LinePicker::Kind::Destination}) {
    returns::LinePicker d(s, kind, "00001001");
    inspector.run(d);
  }
  for (auto which : {shell::Lookup::Clients, shell::Lookup::Products, shell::Lookup::Suppliers}) {
    shell::LookupDialog d(which, s.tables, st.temp);
    inspector.run(d);
  }
  {
    shell::Acceso d(s);
    inspector.run(d);
  }
  {
    shell::Acceso2 d(s);
    inspector.run(d);
  }
  {
    returns::Transfe3 d(s, "00001001");
    inspector.run(d);
  }
}

TEST_F(Windows, EveryMessageBoxShownIsWideEnoughForItsTitle) {
  // The boxes the windows showed on opening, and the system's usual ones.
  std::vector<forms::Box> all = {
      {forms::Icon::Stop, "ACCESO DENEGADO", "CLAVE INCORRECTA", false, forms::Answer::Ok},
      {forms::Icon::Question, forms::kQuestionTitle, "DESEA GRABAR ESTE PEDIDO", true, forms::Answer::No},
      {forms::Icon::Information, "VORENTIA 2010", "PROCESO TERMINADO", false, forms::Answer::Ok}};
  for (const auto& b : all) {
    SCOPED_TRACE(b.title.toStdString());
    auto mb = forms::messageBox(b);
    mb->show();
    stationtest::settle();
    EXPECT_GE(mb->frameGeometry().width(), forms::titleWidth(b.title));
    EXPECT_TRUE(forms::renderToPng(*mb, QString::fromStdString((stationtest::shotsFolder() / "all").string()) +
                                            "/box-" + b.title + ".png"));
    mb->close();
  }
}
