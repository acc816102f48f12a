#pragma once
// Shared by the inventory window tests: the application object, script
// failures as test failures, a small installation with a started session, and
// helpers that type, leave fields and read stored rows as another station would.
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/session.h"
#include "xbase/value.h"

class QWidget;

namespace invtest {

using Row = std::map<std::string, xbase::Value>;

// An installation in a temporary folder and the session started on it. The
// demo has six categories of products, suppliers and two movements; the
// empty one has no category, product or movement.
class Station {
 public:
  enum class Kind { Empty, Demo };
  explicit Station(Kind kind = Kind::Demo);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  shell::Session session;
  std::filesystem::path start, data, temp;

  // Appends rows to a data-folder table through a handle of its own.
  void append(const std::string& table, const std::vector<std::vector<std::pair<std::string, xbase::Value>>>& rows);
  // Every live row of a data-folder table in natural order, texts trimmed.
  std::vector<Row> rows(const std::string& table);
  // The live rows whose `field`, trimmed, is `value`.
  std::vector<Row> rows(const std::string& table, const std::string& field, const std::string& value);
};

void settle();
void activate(QWidget& w);
void type(QWidget* w, const QString& text);
// Gives the field the focus and types over its text, staying in it.
void typeOver(QWidget* field, const QString& text);
// Gives the field the focus, types over its text and leaves it with Tab.
void enterText(QWidget* field, const QString& text);
// Leaves the focused field with Tab.
void tab(QWidget* field);
// Where the pictures of the windows go for review.
QString picturePath(const QString& name);

template <class W>
W* child(QWidget& parent, const char* name);

}  // namespace invtest

#include <QWidget>
#include <gtest/gtest.h>

template <class W>
W* invtest::child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
