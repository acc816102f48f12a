#pragma once
// Pieces the shipping and trip report windows share, beside those of the
// fleet windows (fleet/ui.h): buttons, read-only lists, picture buttons,
// period boxes and cursor rows copied into a grid's source.
#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/rows.h"
#include "forms/application.h"
#include "query/cursor.h"

namespace query {
class Engine;
}

class QHBoxLayout;

namespace shipping {

forms::Button* button(const QString& text);
// A button showing a picture instead of a caption; the tip names what it does.
enum class Picture { Search, Print };
forms::Button* pictureButton(Picture p, const QString& tip);
forms::Grid* readOnlyList(const QString& name, std::vector<forms::Column> columns);
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);
// A date box set to today, wide enough for dd/mm/yyyy.
forms::DateBox* dateBox(const QString& name);
// A read-only box the focus passes by.
forms::TextBox* shownBox(const QString& name, int chars);
// A drop-down list of fixed texts, each its own code.
forms::Picker* choices(const QString& name, std::initializer_list<const char*> texts,
                       forms::Picker::Start start = forms::Picker::Start::FirstEntry);
// The drivers (or any catalogue) by name with their codes, afresh from the table.
std::vector<forms::Picker::Entry> catalogueEntries(query::Engine& q, const std::string& catalogue);

// Replaces the rows of the source with the cursor's, fields by column name.
void fillRows(forms::MemorySource& rows, const query::Cursor& c);

// Chooses the list's current row when the focus enters the list, on a click,
// and as the row moves while the list has the focus; never while `reloading`.
template <class Choose>
void chooseOnEntry(forms::Grid* list, QObject* owner, const bool* reloading, Choose choose) {
  QObject::connect(list, &QAbstractItemView::clicked, owner,
                   [=](const QModelIndex& i) { forms::guarded([&] { choose(i.row()); }); });
  QObject::connect(list, &forms::Grid::currentRowChanged, owner, [=](int row) {
    if (list->hasFocus() && !*reloading) forms::guarded([&] { choose(row); });
  });
  forms::onEnter(list, [=] { choose(list->currentRow()); });
}

}  // namespace shipping
