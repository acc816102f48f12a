#pragma once
// Shared by the window tests: an installation in a temporary folder with a
// started session, rows added and read as other stations would, and helpers
// that type, leave fields and find a window's parts.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;
namespace forms {
class Grid;
}

namespace stationtest {

using Row = std::vector<std::pair<std::string, xbase::Value>>;

enum class Contents { Demo, Empty };

// An installation (the demo data, or empty tables) in a temporary folder
// named after `prefix`, and the session started on it as ADMIN.
class Station {
 public:
  explicit Station(const std::string& prefix, Contents contents = Contents::Demo, int garita = 1);
  // Another station on the installation of that start folder, started as
  // `user`: a session of its own on the same folders, as another program
  // would have. It leaves the folders in place.
  Station(const std::filesystem::path& start, const std::string& user);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  shell::Session session;
  std::filesystem::path start, data, central, temp;

  // Appends rows to a table of the data folder (or the folder given) as another program would, through its own handle.
  void append(const std::string& table, const std::vector<Row>& rows);
  void append(const std::filesystem::path& folder, const std::string& table, const std::vector<Row>& rows);
  // Every row not marked deleted of a data-folder table, texts trimmed, in natural order.
  std::vector<std::map<std::string, xbase::Value>> rows(const std::string& table);
  std::vector<std::map<std::string, xbase::Value>> rows(const std::filesystem::path& folder, const std::string& table);
  // The rows not marked deleted of a data-folder table whose `field` trimmed is `value`, in natural order.
  std::vector<std::map<std::string, xbase::Value>> rows(const std::string& table, const std::string& field,
                                                        const std::string& value);

 private:
  void startSession(const std::string& user);
  bool owner_ = true;
};

std::string rtrim(std::string s);

// Runs work(0) .. work(processes - 1), each in a process of its own, all let
// go at one moment as stations would; each is to end without an exception.
void runAtOnce(int processes, const std::function<void(int)>& work);

// Runs posted events and zero timers a few times over.
void settle();
// Makes the window active again (offscreen does not when a dialog closes).
void activate(QWidget& w);
// Shows a window, waits until it is exposed and active.
bool showActive(QWidget& w);
// Clicks a row of a grid as the mouse does.
void clickRow(forms::Grid& grid, int row);
// Types as the keyboard does.
void type(QWidget* w, const QString& text);
// Gives the field the focus and types over its text, staying in it.
void typeOver(QWidget* field, const QString& text);
// Gives the field the focus, types over its text and leaves it with Tab.
void enterText(QWidget* field, const QString& text);
// Leaves the focused field with Tab.
void tab(QWidget* field);

template <class W>
W* child(QWidget& parent, const char* name);

// Closes a window as the user does, with its "Salir".
void leave(QDialog& d);
// The menu's actions are these entries in order, parted by separators.
void expectEntries(const QWidget& menu, const QStringList& entries);

// Every visible label with a buddy ends left of it and shares its line.
void expectLabelsBesideFields(QWidget& w);
// Shows the window active and checks that it fits a 1024x768 screen with its
// labels beside their fields, then puts its picture in the shots folder.
void review(QWidget& w, const QString& name);

// Where the tests put the pictures of the windows.
std::filesystem::path shotsFolder();
// The picture of that name in the shots folder.
QString picturePath(const QString& name);

}  // namespace stationtest

#include <QWidget>
#include <gtest/gtest.h>

template <class W>
W* stationtest::child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
