// The index commands of the table tool: tags, index, seek, check, reindex,
// and load keeping every tag current.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/tool_support.h"
#include "xbase/table.h"
#include "xbase/xbase_support.h"

using xbase_test::run;
using xbase_test::TempDir;
using tooltest::tool;

TEST(XbaseIndexTool, TagsSeekCheckReindex) {
  TempDir dir;
  std::string t = (dir / "lines.dbf").string();
  int st = -1;
  tool("create " + t + " NUMFAC:C:8 CODIGO:C:10 CANT:N:8:2 DAY:D:8", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " \"numfac+codigo\" devta4", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " CANT CANT --for \"CANT > 0\" --descending", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " NUMFAC UNUM --unique", &st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(tool("index " + t + " NUMFAC BAD --unique --candidate", &st).find("usage"), std::string::npos);
  EXPECT_EQ(st, 2);
  // Rows loaded after the tags were made go into every tag.
  tool("load " + t, &st,
       "NUMFAC,CODIGO,CANT,DAY\n"
       "00000002,B,1.50,2024-03-01\n"
       "00000001,Z,-2.00,2024-03-02\n"
       "00000002,A,3.00,2024-03-03\n"
       "00000003,A,0.00,2024-03-04\n");
  ASSERT_EQ(st, 0);
  std::string tags = tool("tags " + t, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(tags.find("DEVTA4     numfac+codigo  keys 4, key length 18 (C)"), std::string::npos) << tags;
  EXPECT_NE(tags.find("CANT       CANT FOR CANT > 0 DESCENDING  keys 2, key length 8 (N)"), std::string::npos) << tags;
  EXPECT_NE(tags.find("UNUM       NUMFAC UNIQUE  keys 3"), std::string::npos) << tags;
  // The lines of one document, in key order, while the key matches.
  EXPECT_EQ(tool("seek " + t + " devta4 00000002", &st),
            "NUMFAC,CODIGO,CANT,DAY\n00000002,A,3.00,2024-03-03\n00000002,B,1.50,2024-03-01\n");
  EXPECT_EQ(tool("seek " + t + " CANT 1.5", &st), "NUMFAC,CODIGO,CANT,DAY\n00000002,B,1.50,2024-03-01\n");
  EXPECT_EQ(tool("seek " + t + " devta4 00000009", &st), "NUMFAC,CODIGO,CANT,DAY\n");
  EXPECT_NE(tool("seek " + t + " CANT abc", &st).find("error"), std::string::npos);
  EXPECT_EQ(st, 1);
  EXPECT_NE(tool("check " + t, &st).find("every tag holds"), std::string::npos);
  EXPECT_EQ(st, 0);

  // A row changed behind the index's back: check reports it, reindex repairs it.
  auto bytes = xbase_test::readBytes(t);
  size_t headerLength = bytes[8] | bytes[9] << 8;
  bytes[headerLength + 1 + 8] = 'Q';  // row 1: CODIGO "B" -> "Q"
  xbase_test::writeBytes(t, bytes);
  std::string report = tool("check " + t, &st);
  EXPECT_EQ(st, 1) << report;
  EXPECT_NE(report.find("tag DEVTA4: row 1 is under a key it no longer has"), std::string::npos) << report;
  EXPECT_NE(report.find("tag DEVTA4: row 1 is missing"), std::string::npos) << report;
  tool("reindex " + t, &st);
  EXPECT_EQ(st, 0);
  tool("check " + t, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tool("seek " + t + " devta4 00000002Q", &st), "NUMFAC,CODIGO,CANT,DAY\n00000002,Q,1.50,2024-03-01\n");
}
