// The table tool run as people and scripts run it.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/tool_support.h"
#include "xbase/table.h"
#include "xbase/xbase_support.h"

using xbase_test::readBytes;
using xbase_test::run;
using xbase_test::TempDir;
using tooltest::tool;

TEST(XbaseTool, CreateLoadDumpRoundTripCsv) {
  TempDir dir;
  std::string t = (dir / "t.dbf").string();
  int st = -1;
  tool("create " + t + " CODE:C:6 NAME:C:20 AMT:N:9:2 DAY:D:8 WHEN:T OK:L NOTE:M --codepage cp850", &st);
  ASSERT_EQ(st, 0);
  const std::string csv =
      "CODE,NAME,AMT,DAY,WHEN,OK,NOTE\n"
      "A1,\"Muñoz, Ñ\",12.50,2010-02-28,2010-02-28 13:05:09,T,\"dos\nlíneas \"\"así\"\"\"\n"
      "A2,Plain,-3.00,,,F,\n"
      "A3,,0.00,,,,\n";
  tool("load " + t, &st, csv);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(tool("dump " + t, &st), csv);
  EXPECT_EQ(st, 0);
  std::string info = tool("struct " + t, &st);
  EXPECT_NE(info.find("0x30"), std::string::npos) << info;
  EXPECT_NE(info.find("CP850"), std::string::npos) << info;
  EXPECT_NE(info.find("Records:    3"), std::string::npos) << info;
  EXPECT_NE(info.find("AMT        N    9 2"), std::string::npos) << info;

  auto table = xbase::Table::open(t);
  table->go(2);
  table->markDeleted();
  table.reset();
  std::string dumped = tool("dump " + t, &st);
  EXPECT_EQ(dumped.find("A2"), std::string::npos);
  dumped = tool("dump " + t + " --deleted", &st);
  EXPECT_NE(dumped.find("A2,Plain,-3.00,,,F,,T\n"), std::string::npos) << dumped;
}

TEST(XbaseTool, BadArgumentsAndValuesFailWithNothingWritten) {
  TempDir dir;
  std::string t = (dir / "t.dbf").string();
  int st = -1;
  tool("create " + t + " NAME:C:5 N:N:3", &st);
  ASSERT_EQ(st, 0);
  tool("load " + t, &st, "NAME,N\nok,1\n");
  ASSERT_EQ(st, 0);
  auto before = readBytes(t);
  struct Case {
    std::string args, input, says;
  };
  const Case cases[] = {
      {"", "", "usage"},
      {"frobnicate " + t, "", "unknown command"},
      {"dump " + t + " --everything", "", "usage"},
      {"create " + t + " NAME", "", "NAME:TYPE:LENGTH"},
      {"create " + t + " NAME:C:x", "", "bad number"},
      {"create " + t + " NAME:C:5 --codepage klingon", "", "unknown code page"},
      {"create " + t + " NAME:Z:5", "", "type Z"},
      {"load " + t, "NAME,NOPE\na,1\n", "NOPE"},
      {"load " + t, "NAME,N\nfine,1\ntoo long,2\n", "line 3"},
      {"load " + t, "NAME,N\nfine,1\nx,abc\n", "not a number"},
      {"load " + t, "NAME,N\nfine,1\nx,1000\n", "does not fit"},
      {"load " + t, "NAME,N\nfine,1\nx\n", "1 values for 2 fields"},
      {"load " + t, "NAME,N\n\"fine,1\n", "never closed"},
      {"load " + t, "NAME\nЖ\n", "code page"},
      {"struct " + (dir / "missing.dbf").string(), "", "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out = tool(c.args, &st, c.input);
    EXPECT_NE(st, 0);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(readBytes(t), before);
  }
}

TEST(XbaseTool, TheSampleTableReads) {
  int st = -1;
  std::string out = tool("dump " VORENTIA_SOURCE_DIR "/tests/fixtures/sample.dbf", &st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(out.find("Ñandú"), std::string::npos) << out;
}
