#pragma once
// Report layouts: the parsed form of a layout file (docs/report-layouts.md).
// A layout is read once and may be run any number of times.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"

namespace report {

// Lengths are millimetres from the top left corner of the band (items) or of
// the printable area (page model).
struct FontSpec {
  std::string family = "DejaVu Sans";
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Center, Right };

enum class PaperSize { A4, Letter, Legal };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
  PaperSize size = PaperSize::Letter;
  Orientation orientation = Orientation::Portrait;
  double left = 10, top = 10, right = 10, bottom = 10;
  double width() const;   // of the paper, after orientation
  double height() const;
};

enum class ItemKind { Text, Field, Line, Box };
enum class Total { None, Sum, Count };

// Where a total starts again from zero.
struct Reset {
  enum Kind { Report, Page, Group } kind = Report;
  size_t group = 0;  // index into Layout::groups when kind == Group
};

struct Item {
  ItemKind kind = ItemKind::Text;
  int line = 0;  // in the layout file, for messages
  double x = 0, y = 0, w = 0, h = 0;  // lines: from (x, y) to (x + w, y + h)
  double penWidth = 0.25;
  std::string text;                  // Text
  std::optional<xbase::Expression> expr;  // Field
  std::string mask;                  // xbase::transform mask; empty: default form
  FontSpec font;
  Align align = Align::Left;
  Total total = Total::None;
  Reset reset;
};

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, GroupFooter, Detail, PageFooter, Summary };

struct Band {
  BandKind kind = BandKind::Detail;
  int line = 0;
  double height = 0;
  size_t group = 0;       // GroupHeader / GroupFooter
  bool newPage = false;   // GroupHeader: every group on a page of its own; Title/Summary: a page of its own
  bool keep = false;      // GroupHeader: the group, down to its footer, on one page where it fits
  std::vector<Item> items;
};

struct Group {
  std::string name;
  int line = 0;
  xbase::Expression expr;
};

struct Layout {
  std::string name;   // as the file calls itself
  std::string file;   // path it was read from, for messages
  PageSetup page;
  std::vector<Group> groups;  // outermost first
  std::vector<Band> bands;    // in file order; the engine picks them by kind

  const Band* band(BandKind kind, size_t group = 0) const;

  // Throws xbase::Error(kSyntaxError) naming the file and the line.
  static Layout parse(std::string_view text, const std::string& file);
  // Throws xbase::Error(kFileNotFound) when the file cannot be read.
  static Layout load(const std::filesystem::path& file);
};

// The file of a named layout in a layouts folder, whatever the case of the
// name or of its ".lay" extension. Throws xbase::Error(kFileNotFound) naming
// the layout and the folder.
std::filesystem::path findLayout(const std::filesystem::path& folder, std::string_view name);

}  // namespace report
