/*
 * Checks the tracker's line layer: branch, buy/sell and team line text laid out in GBK byte
 * widths, the role and colour each made line carries, how amounts become ints, and the bytes of a
 * tracker file built from a header and lines. The format functions return UTF-8 text, so the
 * byte-exact checks convert both sides with ToGbk. A TrackerLineMaker and TrackerFileBytes are
 * checked against the plain functions over odd inputs, twice each, so that anything they keep
 * between calls still gives the same bytes.
 */
#include "analysis/tracker_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../support/hex_bytes.h"
#include "storage/charset.h"

namespace {

// The widths count GBK bytes: a 4-character name fills "%-8s", a 3-character one
// (6 bytes, 9 in UTF-8) gets two blanks.
TEST(TrackerLineLayoutTest, BranchLineIsByteExact) {
  // Layout traced: the index is two digits, the name is padded to 8 GBK bytes, the code is
  // followed by two blanks, then the date, the net padded to five characters, and the close with
  // two decimals, so 9.5 prints as 9.50.
  EXPECT_EQ(ToGbk(FormatBranchLineText(1, "平安银行", "000001", "2017-02-06", -12, 9.5)),
            ToGbk("01 平安银行 000001  2017-02-06 净买入:-12  , 收:9.50"));
  EXPECT_EQ(ToGbk(FormatBranchLineText(12, "云天化", "600096", "2017-02-06", 290, 12.5)),
            ToGbk("12 云天化   600096  2017-02-06 净买入:290  , 收:12.50"));
  // The blanks after the name are real 0x20 bytes after the three GBK characters.
  EXPECT_EQ(Hex(ToGbk(FormatBranchLineText(1, "云天化", "600096", "d", 0, 0)).substr(0, 18)),
            "303120d4c6ccecbbaf202020363030303936");
  // Numbers past two digits and five characters are not cut.
  EXPECT_EQ(FormatBranchLineText(100, "云天化", "600096", "2017-02-06", -123456, 0),
            "100 云天化   600096  2017-02-06 净买入:-123456, 收:0.00");
}

TEST(TrackerLineLayoutTest, BuySellLineIsByteExact) {
  // Buy and sell each fill five characters, so 1234 gets one blank and 56 gets three.
  EXPECT_EQ(ToGbk(FormatBuySellLineText(1, "平安银行", "000001", "2017-02-06", 1234, 56, 12.5)),
            ToGbk("01 平安银行 000001  2017-02-06 买:1234 , 卖:56   , 收:12.50"));
  EXPECT_EQ(ToGbk(FormatBuySellLineText(2, "云天化", "600096", "2017-02-06", 0, 0, 7)),
            ToGbk("02 云天化   600096  2017-02-06 买:0    , 卖:0    , 收:7.00"));
}

TEST(TrackerLineLayoutTest, TeamLineIsByteExact) {
  // Team lines put three blanks after the code and pad the team name to 8 GBK bytes. The net has
  // two decimals in a five-character field, so 0.1234 gives "0.12 " before 亿, and -0.0 fills the
  // field as "-0.00".
  EXPECT_EQ(ToGbk(FormatTeamLineText(3, "平安银行", "000001", "2017-02-06", "温州系", 0.1234, 10)),
            ToGbk("03 平安银行 000001   2017-02-06 温州系   净买:0.12 亿 收:10.00"));
  EXPECT_EQ(ToGbk(FormatTeamLineText(4, "云天化", "600096", "2017-02-06", "山东帮派", -0.0, 8.25)),
            ToGbk("04 云天化   600096   2017-02-06 山东帮派 净买:-0.00亿 收:8.25"));
}

TEST(TrackerLineRolesTest, LinesCarryTheirRolesAndColours) {
  // The last argument is today's date. A line dated today takes the today colour, and an earlier
  // one takes the plain colour.
  const TrackerLine today = MakeBranchLine(1, "平安 银行", "000001", "2017-02-08", 5, 1, "2017-02-08");
  EXPECT_EQ(today.colour, kTrackerTodayColour);
  EXPECT_EQ(today.stockName, "平安 银行");  // a blank in the name does not matter
  EXPECT_EQ(today.code, "000001");
  EXPECT_EQ(today.date, "2017-02-08");
  EXPECT_EQ(today.teamName, "");

  const TrackerLine older = MakeBuySellLine(2, "云天化", "600096", "2017-02-07", 1, 2, 3, "2017-02-08");
  EXPECT_EQ(older.colour, kTrackerLineColour);
  EXPECT_EQ(older.text, FormatBuySellLineText(2, "云天化", "600096", "2017-02-07", 1, 2, 3));

  // Only a positive net, however small, counts as a gain; 0.0 and -0.0 both take the loss colour.
  const TrackerLine gain = MakeTeamLine(1, "云天化", "600096", "2017-02-07", "温州系", 0.0001, 3);
  EXPECT_EQ(gain.colour, kTrackerTeamGainColour);
  EXPECT_EQ(gain.teamName, "温州系");
  EXPECT_EQ(MakeTeamLine(1, "a", "600096", "d", "t", -0.0, 3).colour, kTrackerTeamLossColour);
  EXPECT_EQ(MakeTeamLine(1, "a", "600096", "d", "t", 0.0, 3).colour, kTrackerTeamLossColour);
}

// Fractions are dropped toward zero, NaN becomes 0, and values beyond int's range clamp to its
// limits.
TEST(TrackerLineRolesTest, AmountsTruncateTowardZero) {
  EXPECT_EQ(TruncateAmount(-12.7), -12);
  EXPECT_EQ(TruncateAmount(12.99), 12);
  EXPECT_EQ(TruncateAmount(-0.5), 0);
  EXPECT_EQ(TruncateAmount(std::nan("")), 0);
  EXPECT_EQ(TruncateAmount(1e20), std::numeric_limits<int>::max());
  EXPECT_EQ(TruncateAmount(-1e20), std::numeric_limits<int>::min());
}

TEST(TrackerFileTest, BytesAreGbkWithBareLineFeeds) {
  // An empty today means no line takes the today colour.
  std::vector<TrackerLine> lines = {MakeBuySellLine(1, "云天化", "600096", "2017-02-06", 1, 2, 3, "")};
  const std::string bytes = TrackerFileBytes(StockFileHeader("600096", ""), lines);
  // Each line is wrapped in one leading blank and one trailing blank before its line feed, the
  // header ends with its own line feed, and the whole text is GBK.
  EXPECT_EQ(bytes, ToGbk(" 追踪个股：600096    ,  \n 01 云天化   600096  2017-02-06 买:1    , 卖:2    , 收:3.00 \n"));
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  // The file ends with the last line's trailing blank and line feed, as in the expected text
  // above.
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 2)), "200a");
  EXPECT_EQ(TrackerFileBytes(BranchFileHeader("机构专用"), {}), ToGbk(" 追踪敢死队：机构专用 \n"));
  // Header builders return UTF-8 text; only TrackerFileBytes converts to GBK.
  EXPECT_EQ(TwoBranchFileHeader("甲", "乙"), " 追踪敢死队：甲    , 乙 \n");
  EXPECT_EQ(KeywordFileHeader("四季路"), " 追踪关键字：四季路    ,  \n");
}

}  // namespace

TEST(TrackerLineMakerTest, MakesTheFormattedLinesByteForByte) {
  TrackerLineMaker maker;
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  // Short, exact and long names; a character GBK lacks; a NUL; non-ASCII codes and days.
  const std::string names[] = {"", "云天化", "甲乙丙丁", "中国石油化工股份", "a\xF0\x9F\x98\x80" "b", std::string("甲\0乙", 7),
                               "x", "€欧元"};
  const std::string codes[] = {"600001", "", "6000011", "代码", std::string("60\0" "001", 6), "\x7f" "60000\x01", "60\x80"};
  const std::string days[] = {"2017-02-08", "", "二〇一七年", "2017-02-08 00:00:00"};
  const int numbers[] = {0, 7, 42, 123456, -3, std::numeric_limits<int>::min()};
  const double closes[] = {12.5, 0, -0.0, 1e300, -2.345, 0.125, kNan, -kNan, std::numeric_limits<double>::infinity()};
  for (int round = 0; round < 2; ++round) {  // the second round from what the maker kept
    for (const std::string& name : names) {
      for (const std::string& code : codes) {
        for (const std::string& day : days) {
          for (const int n : numbers) {
            for (const double close : closes) {
              // n is both the line number and the amount. BuySell takes -(n / 2) so that the sell
              // figure differs from the buy.
              EXPECT_EQ(maker.Branch(n, name, code, day, n, close, "2017-02-08"),
                        MakeBranchLine(n, name, code, day, n, close, "2017-02-08"));
              EXPECT_EQ(maker.BuySell(n, name, code, day, n, -(n / 2), close, "2017-02-08"),
                        MakeBuySellLine(n, name, code, day, n, -(n / 2), close, "2017-02-08"));
            }
          }
        }
      }
    }
  }
}

// With an empty header the file is just its lines, each converted exactly as ToGbk converts that
// line's text on its own, whatever bytes it holds.
TEST(TrackerFileTest, LinesAreConvertedAsAWholeLineWouldBe) {
  // Runs met again, characters GBK lacks, bad bytes beside plain ones, an empty line.
  std::vector<TrackerLine> lines(8);
  const std::string texts[] = {"01 云天化 净买入:12", "02 云天化 净买入:-3", "€ab€", "x\xE4" "bc", "\xE4\xB8", "",
                               "a\xF0\x9F\x98\x80" "b", "\xED\xA0\x80" "z"};
  std::string expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].text = texts[i];
    expected += " " + ToGbk(texts[i]) + " \n";
  }
  EXPECT_EQ(TrackerFileBytes("", lines), expected);
  EXPECT_EQ(TrackerFileBytes("", lines), expected);  // from the runs kept
}
