#include "forms/controls.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QApplication>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTest>

#include "forms/fields.h"
#include "forms/forms_support.h"

TEST(Caption, HotKeyNotation) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"\\<Añadir", "&Añadir"},
      {"Registrar \\<Entregas", "Registrar &Entregas"},
      {"\\<1 Salida de Vehiculos", "&1 Salida de Vehiculos"},
      {"Pedidos y Entregas", "Pedidos y Entregas"},
      {"P&G", "P&&G"},
      {"fin\\", "fin\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(forms::caption(c.in), c.out) << c.in;
  forms::Button b("\\<Grabar", "Grabar Factura");
  EXPECT_EQ(b.text(), "&Grabar");
  EXPECT_EQ(b.toolTip(), "Grabar Factura");
  EXPECT_EQ(forms::CheckBox("\\<Retira Cliente").text(), "&Retira Cliente");
}

TEST(Picker, ShowsTheNameAndKeepsTheCode) {
  using forms::Picker;
  const std::vector<Picker::Entry> drivers = {
      {xbase::Value(1), "NINGUNO"}, {xbase::Value(7), "PEREZ JUAN"}, {xbase::Value(12), "SOTO ANA"}};
  Picker p;
  p.fill(drivers);
  EXPECT_EQ(p.currentIndex(), 0);
  EXPECT_EQ(p.code(), xbase::Value(1));
  EXPECT_EQ(p.name(), "NINGUNO");
  EXPECT_TRUE(p.setCode(xbase::Value(12)));
  EXPECT_EQ(p.name(), "SOTO ANA");
  EXPECT_EQ(p.code(), xbase::Value(12));
  p.setCurrentIndex(1);  // as the user picks it
  EXPECT_EQ(p.code(), xbase::Value(7));
  EXPECT_FALSE(p.setCode(xbase::Value(99)));
  EXPECT_TRUE(p.code().isNull());

  p.fill(drivers, Picker::Start::None);
  EXPECT_EQ(p.currentIndex(), -1);
  EXPECT_TRUE(p.code().isNull());
  EXPECT_EQ(p.name(), "");
  p.fill({{xbase::Value("A01"), "ALMACEN"}});
  EXPECT_EQ(p.code(), xbase::Value("A01"));
}

TEST(OptionGroup, ValueIsTheNumberOfTheChosenOption) {
  forms::OptionGroup g("Garita");
  QRadioButton* first = g.addOption("\\<Almacen");
  QRadioButton* second = g.addOption("\\<Patio");
  EXPECT_EQ(first->text(), "&Almacen");
  EXPECT_EQ(g.value(), 0);
  std::vector<int> changes;
  g.onChange([&changes](int v) { changes.push_back(v); });
  second->click();
  EXPECT_EQ(g.value(), 2);
  g.setValue(1);
  EXPECT_TRUE(first->isChecked());
  g.setValue(0);
  EXPECT_EQ(g.value(), 0);
  EXPECT_EQ(changes, (std::vector<int>{2, 1}));
}

TEST(ShortcutMenu, DigitHotKeysAndSeparators) {
  QWidget owner;
  ASSERT_TRUE(formstest::showActive(owner));
  std::vector<int> chosen;
  forms::ShortcutMenu menu(&owner);
  menu.addItem("\\<1 Salida de Vehiculos", [&] { chosen.push_back(1); });
  menu.addItem("\\<2 Regreso de Vehiculos", [&] { chosen.push_back(2); });
  menu.addSeparator();
  menu.addItem("\\<3 Disponibilidad", [&] { chosen.push_back(3); });
  ASSERT_EQ(menu.actions().size(), 4);
  EXPECT_TRUE(menu.actions()[2]->isSeparator());

  QCursor::setPos(owner.mapToGlobal(QPoint(30, 20)));
  menu.popupAtMouse();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  EXPECT_EQ(menu.pos(), QCursor::pos());
  QTest::keyClick(&menu, Qt::Key_3);
  formstest::settle();
  EXPECT_FALSE(menu.isVisible());
  menu.popupAtMouse();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTest::keyClick(&menu, Qt::Key_1);
  formstest::settle();
  EXPECT_EQ(chosen, (std::vector<int>{3, 1}));
}

TEST(Button, EnterPressesTheFocusedButtonNotTheDefaultOne) {
  QDialog dlg;
  auto* first = new forms::Button("\\<Aceptar", QString(), &dlg);
  auto* second = new forms::Button("\\<Cancelar", QString(), &dlg);
  first->setDefault(true);
  second->move(0, 40);
  int firstClicks = 0, secondClicks = 0;
  QObject::connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
  QObject::connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  second->setFocus();
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) QTest::keyClick(second, Qt::Key(key));
  EXPECT_EQ(secondClicks, 2);
  EXPECT_EQ(firstClicks, 0);
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(firstClicks, 1);
}

TEST(Button, EnterPressesAnyFocusedPictureButton) {
  QDialog dlg;
  auto* ok = new QPushButton("OK", &dlg);
  ok->setDefault(true);
  QAbstractButton* pictures[] = {new QPushButton(&dlg), new QToolButton(&dlg)};
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  for (QAbstractButton* b : pictures) {
    b->setIcon(dlg.style()->standardIcon(QStyle::SP_DialogSaveButton));
    b->setFocusPolicy(Qt::StrongFocus);
    int clicks = 0, okClicks = 0;
    auto c1 = QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
    auto c2 = QObject::connect(ok, &QAbstractButton::clicked, [&] { ++okClicks; });
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks, 1) << b->metaObject()->className();
    EXPECT_EQ(okClicks, 0);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
  }
}

TEST(ReadOnly, ABoxThatOnlyShowsIsDrawnOnTheWindowsColour) {
  QDialog dlg;
  auto* box = new forms::TextBox(&dlg);
  const QPalette standard = QApplication::palette(box);
  box->setReadOnly(true);
  EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Base), standard.color(QPalette::Active, QPalette::Window));
  box->setReadOnly(false);
  EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Base), standard.color(QPalette::Active, QPalette::Base));
}
