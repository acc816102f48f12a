// The one layouts lookup: which folder serves a layout, and what a layout
// found nowhere says.
#include "common/layouts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "forms/scripted.h"
#include "qt_test_environment.h"
#include "shell/session.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

class LayoutsLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("layouts_lookup_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(program());
    fs::create_directories(start());
    ::unsetenv("VORENTIA_LAYOUTS");
  }
  void TearDown() override {
    ::unsetenv("VORENTIA_LAYOUTS");
    fs::remove_all(root_);
  }
  fs::path program() const { return root_ / "usr" / "bin"; }
  fs::path installed() const { return root_ / "usr" / "share" / "vorentia" / "layouts"; }
  fs::path start() const { return root_ / "garita"; }
  fs::path named() const { return root_ / "firma"; }
  static void put(const fs::path& folder, const std::string& file) {
    fs::create_directories(folder);
    std::ofstream(folder / file) << "layout x\n";
  }
  fs::path root_;
};

TEST_F(LayoutsLookup, FirstFolderHoldingTheLayoutServesIt) {
  struct Case {
    const char* what;
    bool inNamed, inStart, inInstalled;
    int expected;  // 0 named, 1 start, 2 installed, 3 source tree
  };
  const Case cases[] = {
      {"the installation's named folder first", true, true, true, 0},
      {"then layouts in the start folder", false, true, true, 1},
      {"then the installed share folder", false, false, true, 2},
      {"then the source tree of the build", false, false, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(named());
    fs::remove_all(start() / "layouts");
    fs::remove_all(installed());
    // Each folder exists with some other layout, so a folder is passed over
    // for not holding this one, not for being absent.
    for (const fs::path& f : {named(), start() / "layouts", installed()}) put(f, "otro.lay");
    if (c.inNamed) put(named(), "rpdiario.lay");
    if (c.inStart) put(start() / "layouts", "RPDIARIO.LAY");
    if (c.inInstalled) put(installed(), "rpdiario.lay");
    ::setenv("VORENTIA_LAYOUTS", named().c_str(), 1);

    const std::vector<fs::path> folders = common::layoutFolders(start(), program());
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[2], installed());
    const auto file = common::findLayout(folders, "RPDiario");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->parent_path(), folders[size_t(c.expected)]);
    if (c.expected == 3) {
      EXPECT_EQ(file->parent_path(), fs::path(VORENTIA_SOURCE_DIR) / "layouts");
    }
  }
}

TEST_F(LayoutsLookup, WithoutANamedFolderTheStartFolderComesFirst) {
  const std::vector<fs::path> folders = common::layoutFolders(start(), program());
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], start() / "layouts");
}

TEST_F(LayoutsLookup, ALayoutFoundNowhereIsSaidInABox) {
  shell::Session s;
  s.start = start();
  forms::ScriptedPrompter prompter;
  prompter.expectError(QString::fromStdString("No existe el formato de reporte RPNINGUNO (" +
                                              (start() / "layouts" / "rpninguno.lay").string() + ")"));
  EXPECT_FALSE(common::layoutOrMessage(s, "RPNINGUNO").has_value());
  EXPECT_TRUE(prompter.done());
  EXPECT_TRUE(common::layoutOrMessage(s, "rpdiario").has_value());
}

}  // namespace
