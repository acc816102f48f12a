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

TEST(XbaseTool, HelpNamesEveryCommand) {
  int st = -1;
  std::string out = tool("--help", &st);
  EXPECT_EQ(st, 0) << out;
  for (const char* cmd : {"struct", "dump", "create", "load", "sql", "tags", "index", "seek", "check", "reindex"})
    EXPECT_NE(out.find(std::string("\n  ") + cmd + " "), std::string::npos) << cmd << ": " << out;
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

TEST(XbaseTool, LoadRefusesValuesThatDoNotParseWhole) {
  TempDir dir;
  std::string t = (dir / "w.dbf").string();
  int st = -1;
  tool("create " + t + " DAY:D WHEN:T QTY:I", &st);
  ASSERT_EQ(st, 0);
  tool("load " + t, &st, "DAY,WHEN,QTY\n2019-08-21,2019-08-21 23:59:59,7\n2019-08-22,2019-08-22,-3\n");
  ASSERT_EQ(st, 0);
  auto before = readBytes(t);
  struct Case {
    std::string column, value;
  };
  const Case cases[] = {
      {"WHEN", "2019-08-21 junk"},     {"WHEN", "2019-08-21 13:05:09 "}, {"WHEN", "2019-08-21 1:05:09"},
      {"WHEN", "2019-08-21 13:05"},    {"WHEN", "2019-08-21T13:05:09"},  {"WHEN", "2019-8-21 13:05:09"},
      {"WHEN", "2019-08-21 24:00:00"}, {"DAY", "2019-08-21 junk"},       {"DAY", "2019-08-21 13:05:09"},
      {"DAY", "+019-08-21"},           {"DAY", "2019-02-29"},            {"DAY", "2019-08-2x"},
      {"QTY", "1.5"},                  {"QTY", "7 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column + " = \"" + c.value + "\"");
    // A good row first: the bad one after it keeps it out too.
    std::string out = tool("load " + t, &st, c.column + "\n" + (c.column == "QTY" ? "5" : "2020-01-01") + "\n" + c.value + "\n");
    EXPECT_NE(st, 0);
    EXPECT_NE(out.find("line 3, field " + c.column), std::string::npos) << out;
    EXPECT_TRUE(readBytes(t) == before) << "the table changed";
  }
  EXPECT_EQ(tool("dump " + t, &st), "DAY,WHEN,QTY\n2019-08-21,2019-08-21 23:59:59,7\n2019-08-22,2019-08-22 00:00:00,-3\n");
}

TEST(XbaseTool, TheSampleTableReads) {
  int st = -1;
  std::string out = tool("dump " VORENTIA_SOURCE_DIR "/tests/fixtures/sample.dbf", &st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(out.find("Ñandú"), std::string::npos) << out;
}
