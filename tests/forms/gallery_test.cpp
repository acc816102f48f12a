// A window holding every kind of control of the kit, laid out as the system's
// windows are, rendered to gallery.png in the build folder for review.
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/forms_support.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/rows.h"
#include "forms/window.h"

using xbase::Value;

namespace {

QLabel* label(const QString& text, QWidget* buddy) {
  auto* l = new QLabel(forms::caption(text));
  l->setBuddy(buddy);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

class Gallery : public forms::Window {
 public:
  std::vector<std::pair<QLabel*, QWidget*>> labelled;
  forms::MemorySource lines{{"descrip", "codigo", "cantid", "unidad", "marca"}};
  forms::Grid* grid = new forms::Grid;
  forms::StatusLine* status = new forms::StatusLine;

  Gallery() : forms::Window("Pedidos y Entregas", {true, forms::WindowOptions::Placement::Centred, true, true}) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 0);
    auto* pages = new QTabWidget;
    root->addWidget(pages);
    root->addWidget(status);

    auto* page = new QWidget;
    pages->addTab(page, forms::caption("Registrar \\<Pedidos Pendientes  (Facturas)"));
    pages->addTab(new QWidget, forms::caption("Registrar \\<Entregas"));
    pages->addTab(new QWidget, forms::caption("Recibo de Documentos (del conductor)"));
    auto* body = new QVBoxLayout(page);

    // The document: two columns of labelled boxes on one grid.
    auto* doc = new QGroupBox("Datos de la Factura");
    auto* g = new QGridLayout(doc);
    g->setHorizontalSpacing(8);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 2);
    auto* number = new forms::TextBox;
    number->setCapitals().setLimit(8);
    number->setText("00012345");
    auto* date = new forms::DateBox;
    date->setDate(xbase::Date::fromYmd(2010, 12, 24));
    date->setEnabled(false);
    auto* clientNo = new forms::NumberBox("999999");
    clientNo->setValue(1045);
    clientNo->setEnabled(false);
    auto* clientName = new forms::TextBox;
    clientName->setText("FERRETERIA EL PROGRESO, S.A.");
    clientName->setEnabled(false);
    auto* deliverTo = new forms::TextBox;
    deliverTo->setCapitals().setLimit(50);
    deliverTo->setText("JUAN PEREZ");
    auto* phone = new forms::TextBox;
    phone->setCapitals().setLimit(50);
    phone->setText("2255-1020");
    auto* address = new forms::TextBox;
    address->setCapitals().setLimit(50);
    address->setText("KM 7 CARRETERA NORTE, BODEGA 3");
    auto* quantity = new forms::NumberBox("9,999,999.99");
    quantity->setValue(1234567.5);
    auto* price = new forms::NumberBox("999,999.99");
    price->setValue(845.25);
    auto* password = new forms::TextBox;
    password->setPassword().setLimit(10);
    password->setText("secreto");
    auto* user = new forms::TextBox;
    user->setLimit(10);
    user->setText("supervisor");
    const int boxWidth = fontMetrics().horizontalAdvance("0,000,000.00") + 24;
    for (QWidget* w : {static_cast<QWidget*>(number), static_cast<QWidget*>(date),
                       static_cast<QWidget*>(clientNo), static_cast<QWidget*>(quantity),
                       static_cast<QWidget*>(price)})
      w->setFixedWidth(boxWidth);
    auto put = [&](int row, int col, const QString& text, QWidget* w, int span = 1) {
      QLabel* l = label(text, w);
      g->addWidget(l, row, col);
      g->addWidget(w, row, col + 1, 1, span, Qt::AlignLeft);
      if (span > 1 || col == 2) w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      g->setAlignment(w, Qt::Alignment());
      labelled.emplace_back(l, w);
    };
    put(0, 0, "No. \\<Factura", number);
    put(0, 2, "Fecha:", date);
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    g->setAlignment(date, Qt::AlignLeft);
    auto* client = new QHBoxLayout;
    client->setSpacing(8);
    client->addWidget(clientNo);
    client->addWidget(clientName, 1);
    QLabel* clientLabel = label("Cliente", clientNo);
    g->addWidget(clientLabel, 1, 0);
    g->addLayout(client, 1, 1, 1, 3);
    labelled.emplace_back(clientLabel, clientNo);
    put(2, 0, "Entregar \\<a:", deliverTo);
    put(2, 2, "Tel.", phone);
    put(3, 0, "\\<Dirección:", address, 3);
    body->addWidget(doc);

    // Amounts, choices and access side by side.
    auto* middle = new QHBoxLayout;
    auto* amounts = new QGroupBox("Importes");
    auto* a = new QFormLayout(amounts);
    a->setLabelAlignment(Qt::AlignRight);
    a->addRow(label("\\<Cantidad", quantity), quantity);
    a->addRow(label("Precio", price), price);
    labelled.emplace_back(static_cast<QLabel*>(a->labelForField(quantity)), quantity);
    middle->addWidget(amounts);

    auto* fleet = new QGroupBox("Vehículo y Conductor");
    auto* f = new QFormLayout(fleet);
    f->setLabelAlignment(Qt::AlignRight);
    auto* vehicle = new forms::Picker;
    vehicle->fill({{Value(1), "NINGUNO"}, {Value(3), "CAMION HINO  M 123-456"}, {Value(4), "PICK UP TOYOTA  M 987-654"}});
    vehicle->setCode(Value(3));
    auto* driver = new forms::Picker;
    driver->fill({{Value(1), "NINGUNO"}, {Value(7), "PEREZ JUAN"}}, forms::Picker::Start::None);
    driver->setPlaceholderText("(seleccione)");
    f->addRow(label("\\<Vehículo", vehicle), vehicle);
    f->addRow(label("C\\<hofer", driver), driver);
    auto* pickup = new forms::CheckBox("\\<Retira Cliente");
    pickup->setChecked(true);
    f->addRow(QString(), pickup);
    middle->addWidget(fleet, 1);

    auto* gate = new forms::OptionGroup("Garita");
    gate->addOption("\\<1 Almacén");
    gate->addOption("\\<2 Patio");
    gate->setValue(1);
    middle->addWidget(gate);

    auto* access = new QGroupBox("Control de Acceso");
    auto* c = new QFormLayout(access);
    c->setLabelAlignment(Qt::AlignRight);
    c->addRow(label("\\<Usuario", user), user);
    c->addRow(label("Pass\\<word", password), password);
    middle->addWidget(access);
    body->addLayout(middle);

    // The lines with the buttons below them.
    lines.append({Value("CEMENTO GRIS 42.5 KG"), Value("001-000025"), Value(40.0), Value("SACO"), Value(" ")});
    lines.append({Value("VARILLA CORRUGADA 3/8 X 6 M"), Value("002-000007"), Value(120.5), Value("UNIDAD"), Value("X")});
    lines.append({Value("ARENA FINA"), Value("003-000001"), Value(3.0), Value("M3"), Value(" ")});
    lines.append({Value("LAMINA ZINC CAL 26 X 12 PIES"), Value("004-000112"), Value(1250.0), Value("UNIDAD"), Value(" ")});
    grid->setColumns({{"DESCRIPCION DEL PRODUCTO", "descrip", 330},
                      {"CODIGO", "codigo", 110},
                      {"CANTIDAD", "cantid", 110, false, false, 2},
                      {"UNIDAD", "unidad", 90},
                      {"X", "marca", 30}});
    grid->setDeleteMark(true);
    grid->setSource(&lines);
    grid->setCurrentRow(1);
    auto* linesBox = new QGroupBox("Líneas del Pedido");
    auto* lb = new QVBoxLayout(linesBox);
    lb->addWidget(grid);
    auto* hint = new QLabel("Pulse   F5   para marcar  (X),   F6   para desmarcar");
    lb->addWidget(hint);
    body->addWidget(linesBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [text, tip] : {std::pair{"\\<Insertar", ""}, {"\\<Borrar", ""},
                             {"\\<Deshacer", "Deshacer Registro de Factura"},
                             {"\\<Grabar", "Grabar Factura"}, {"\\<Salir", "Salir Sin Grabar Factura"}}) {
      auto* b = new forms::Button(text, tip);
      b->setMinimumWidth(96);
      buttons->addWidget(b);
    }
    body->addLayout(buttons);
    status->showMessage("Datos en C:\\VORENTIA\\DATOS\\");
    resize(1000, 690);
  }
};

}  // namespace

TEST(Gallery, EveryControlLaidOutAndRenderedForReview) {
  forms::ClockScope at(QDateTime(QDate(2010, 12, 24), QTime(15, 7, 9)));
  Gallery w;
  w.status->refreshClock();
  ASSERT_TRUE(formstest::showActive(w));
  // Usable at 1024x768 with its frame.
  EXPECT_LE(w.width(), 1024);
  EXPECT_LE(w.height(), 740);
  for (auto [l, field] : w.labelled) {
    SCOPED_TRACE(l->text().toStdString());
    const QRect lr(l->mapTo(&w, QPoint()), l->size());
    const QRect fr(field->mapTo(&w, QPoint()), field->size());
    EXPECT_LT(lr.right(), fr.left()) << "a label stands left of its field";
    EXPECT_LE(std::abs(lr.center().y() - fr.center().y()), 2) << "and on its line";
    EXPECT_GE(fr.width(), field->minimumSizeHint().width());
  }
  EXPECT_EQ(w.status->clockText(), "03:07:09 PM");
  const QString path = VORENTIA_BINARY_DIR "/gallery.png";
  ASSERT_TRUE(forms::renderToPng(w, path));
  EXPECT_EQ(QImage(path).size(), w.size());
}
