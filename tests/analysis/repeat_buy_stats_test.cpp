/*
 * Checks the repeat-buy statistic. The statistic walks back over a number of listing days that end
 * on kToday and ranks branch seats by their buys into a BranchFold. For each branch it examines,
 * it counts the distinct stocks bought and the stocks met more than once, and saves these to
 * Buy2Times. The fixture builds listings in a temporary market database, runs the statistic and
 * reads Buy2Times back in rowid order. Results are compared with what the statistic returns, with
 * its trace text and TraceFile.txt, and with the recorded message boxes.
 */
#include "analysis/repeat_buy_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/db_builder.h"
#include "../support/temp_program_folder.h"
#include "analysis/branch_fold.h"
#include "platform/message_box.h"
#include "platform/worker_registry.h"
#include "storage/ado_database.h"
#include "storage/ado_recordset.h"
#include "storage/charset.h"
#include "storage/gbk_format.h"

namespace {

// Run ends every walk on this day, so a listing dated 2024-06-24 lies after it.
constexpr const char* kToday = "2024-06-21";  // a Friday
// Fifteen weekdays, oldest first, ending on kToday.
const std::vector<std::string> kDays = {"2024-06-03", "2024-06-04", "2024-06-05", "2024-06-06", "2024-06-07",
                                        "2024-06-10", "2024-06-11", "2024-06-12", "2024-06-13", "2024-06-14",
                                        "2024-06-17", "2024-06-18", "2024-06-19", "2024-06-20", "2024-06-21"};

constexpr const char* kBranchA = "华泰证券股份有限公司深圳益田路证券营业部";
constexpr const char* kBranchB = "国泰君安证券股份有限公司上海江苏路证券营业部";

class RepeatBuyStatsTest : public ::testing::Test {
 protected:
  // The message hook is shared, so boxes left by earlier tests are drained here. Boxes() then
  // returns only the messages raised in this test.
  void SetUp() override { MessageBoxHook::Instance().TakeRecorded(); }

  // A listing with these buyers (seats 1 on) and sellers; the other seats hold names
  // seen nowhere else, and every seat its own amounts.
  void List(const std::string& day, const std::string& code, const std::string& name,
            const std::vector<std::string>& buyers, const std::vector<std::string>& sellers = {}) {
    // Each iteration takes two amounts, so one listing raises amount_ by ten. The first listing's
    // buyers get 101, 103, ..., 109 and its sellers 102, ..., 110.
    FiveSeats buy, sell;
    for (int i = 0; i < 5; ++i) {
      buy[i] = {i < static_cast<int>(buyers.size()) ? buyers[i] : Filler(), 100.0 + ++amount_, 1};
      sell[i] = {i < static_cast<int>(sellers.size()) ? sellers[i] : Filler(), 2, 100.0 + ++amount_};
    }
    db_.AddListing(day, code, name, "", 1, 10, 1000, buy, sell);
  }
  // filler_ lives as long as the fixture, so every call within one test gives a new, unrepeated
  // name.
  std::string Filler() { return "一次营业部" + std::to_string(++filler_); }

  // Always folds into the fixture's totals_, which later checks read back.
  RepeatBuyStatsResult Run(int days) {
    return RunRepeatBuyStats(db_.Market(), kToday, days, totals_);
  }
  // Rows come in rowid order, which is insertion order. Each column maps onto a RepeatBuySavedRow
  // field, so the table compares directly with result.saved.
  std::vector<RepeatBuySavedRow> Table() {
    std::vector<RepeatBuySavedRow> rows;
    CADORecordset rs(&db_.Market());
    EXPECT_TRUE(rs.Open("SELECT * FROM Buy2Times ORDER BY rowid"));
    for (; !rs.IsEof(); rs.MoveNext()) {
      RepeatBuySavedRow row;
      rs.GetFieldValue("YYBName", row.branch);
      rs.GetFieldValue("ShangBangCiShu_Buy", row.stocks);
      rs.GetFieldValue("Above2_Buy", row.repeats);
      rs.GetFieldValue("Percentage", row.percentage);
      rows.push_back(row);
    }
    return rows;
  }
  // The pointer points into result.saved and is valid only while that result lives. nullptr means
  // the branch was not examined.
  const RepeatBuySavedRow* Saved(const RepeatBuyStatsResult& result, const std::string& branch) {
    for (const RepeatBuySavedRow& row : result.saved) {
      if (row.branch == branch) return &row;
    }
    return nullptr;
  }
  static std::vector<RecordedMessageBox> Boxes() { return MessageBoxHook::Instance().TakeRecorded(); }

  TempProgramFolder folder_;
  DbBuilder db_{folder_.Path()};
  BranchFold totals_;
  int amount_ = 0;
  int filler_ = 0;
};

}  // namespace

// The listings fall on every other weekday, yet Run(5) covers all five, so the walk counts only
// days that hold listings. Five stocks with none repeated give 0 of 5, which is "0.00".
TEST_F(RepeatBuyStatsTest, ABranchOnDifferentStocksOnlyGetsNoRepeats) {
  for (int i = 0; i < 5; ++i) List(kDays[i * 2], "60000" + std::to_string(i), "股票" + std::to_string(i), {kBranchA});
  const RepeatBuyStatsResult result = Run(5);
  ASSERT_TRUE(result.walk.complete);
  EXPECT_EQ(result.saved, (std::vector<RepeatBuySavedRow>{{kBranchA, 5, 0, "0.00"}}));
  EXPECT_TRUE(result.rows.empty());
  EXPECT_EQ(Table(), result.saved);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RepeatBuyStatsTest, StocksCountOverAllTenSeatsAndEveryDay) {
  // A on 600001 three times (once holding two seats of a row, once older than the
  // walk and once after today), on 600002 twice (once as a seller only), on 600003
  // once (a row where it buys and sells).
  db_.AddListing("2019-01-07", "600001", "旧名", "", 1, 10, 1000,
                 FiveSeats{{{"老营业部", 50, 1}, {kBranchA, 60, 2}, {}, {}, {}}}, FiveSeats{});
  List(kDays[13], "600001", "甲", {kBranchA, Filler(), kBranchA});
  List("2024-06-24", "600001", "甲", {Filler()}, {kBranchA});
  List(kDays[14], "600002", "乙", {kBranchA});
  List(kDays[12], "600002", "乙", {Filler()}, {Filler(), kBranchA});
  List(kDays[11], "600003", "丙", {kBranchA}, {Filler(), kBranchA});
  List(kDays[10], "600004", "丁", {kBranchB});  // B is a buyer only once: not examined

  const RepeatBuyStatsResult result = Run(5);
  ASSERT_TRUE(result.walk.complete);
  // A bought three stocks, and 600001 and 600002 recur, so 2 of 3 rounds to "0.67". 600001 recurs
  // only through the 2019 row and the row after today, so rows outside the walk count as well.
  EXPECT_EQ(result.saved, (std::vector<RepeatBuySavedRow>{{kBranchA, 3, 2, "0.67"}}));
  EXPECT_EQ(Table(), result.saved);
}

// The listings span kDays[8..14], kDays[9..14] and kDays[1..7], so Run(14) walks all of them. A
// stock met seven times is listed; 000002, met six times, is not.
TEST_F(RepeatBuyStatsTest, SevenListingsOfOneStockAreListedAndTracedSixAreNot) {
  for (int i = 0; i < 7; ++i) List(kDays[14 - i], "600001", i == 0 ? "新名称" : "旧名称", {kBranchA});
  for (int i = 0; i < 6; ++i) List(kDays[14 - i], "000002", "六次", {kBranchA, kBranchB});
  for (int i = 7; i < 14; ++i) List(kDays[14 - i], "300003", "B的股", {kBranchB});

  const RepeatBuyStatsResult result = Run(14);
  // A and B were buyers 13 times each; B's row was updated last, so A comes first.
  const std::vector<RepeatBuyListRow> expected = {{1, kBranchA, "新名称", "600001", 7},
                                                  {2, kBranchB, "B的股", "300003", 7}};
  EXPECT_EQ(result.rows, expected);
  ASSERT_EQ(result.saved.size(), 2u);
  // Each branch bought two stocks and met each more than once, which gives "1.00".
  EXPECT_EQ(result.saved[0], (RepeatBuySavedRow{kBranchA, 2, 2, "1.00"}));
  EXPECT_EQ(result.saved[1], (RepeatBuySavedRow{kBranchB, 2, 2, "1.00"}));

  // Widths count GBK bytes; "%-04d" pads on the right.
  std::string trace;
  // The line for row 1 runs as follows. "1" is padded to "1   ", the branch and name are padded to
  // 50 and 10 GBK bytes, the code becomes "600001    " and 7 is right-aligned as "   7".
  for (const RepeatBuyListRow& row : expected) {
    const std::string branch = ToGbk(row.branch), name = ToGbk(row.stockName);
    trace += ToGbk("序号=") + std::to_string(row.number) + "   ,  " + branch + std::string(50 - branch.size(), ' ') +
             ",  " + name + std::string(10 - name.size(), ' ') + ",  " + row.stockCode + "    ,     7  \n";
  }
  EXPECT_EQ(result.trace, trace);
  // The same text is written to TraceFile.txt in the program folder.
  EXPECT_EQ(folder_.ReadFile("TraceFile.txt"), trace);
}

// Written oldest day first and read in one stretch, a renamed stock shows its newest name.
TEST_F(RepeatBuyStatsTest, AStockRenamedLaterShowsItsNewestName) {
  // The listings cover kDays[8..14] and are written oldest first, with the new name only on
  // kDays[14].
  for (int i = 8; i < 15; ++i) List(kDays[i], "600001", i == 14 ? "新名称" : "旧名称", {kBranchA});
  const RepeatBuyStatsResult result = RunRepeatBuyStats(db_.Market(), kToday, 7, totals_, 1);
  EXPECT_EQ(result.rows, (std::vector<RepeatBuyListRow>{{1, kBranchA, "新名称", "600001", 7}}));
}

// The program closing once the listings are read: the statistic lists and writes nothing.
TEST_F(RepeatBuyStatsTest, AStatisticThatFindsTheProgramClosingListsAndWritesNothing) {
  for (int i = 8; i < 15; ++i) List(kDays[i], "600001", "股票", {kBranchA});
  // The flag is reset right after the run so it cannot leak into later tests. With it set, the run
  // reports queryFailed but shows no box.
  g_bClosing = true;
  const RepeatBuyStatsResult result = Run(7);
  g_bClosing = false;
  EXPECT_TRUE(result.queryFailed);
  EXPECT_TRUE(result.rows.empty() && Table().empty() && Boxes().empty());
  EXPECT_FALSE(folder_.Exists("TraceFile.txt"));
}

// The trace line made by hand is the format's: long texts, a NUL, no UTF-8, wide numbers.
TEST(RepeatBuyTraceLineTest, IsWhatTheFormatPrints) {
  using namespace std::string_literals;
  // These rows push the format's limits: a branch over 50 bytes, a name with an embedded NUL, a
  // name over 10 bytes, and empty texts. They also have a number and a count wider than their
  // fields, and bytes that are not valid UTF-8.
  const std::vector<RepeatBuyListRow> rows = {
      {1, "中国国际金融股份有限公司上海分公司黄浦区湖滨路证券营业部", "甲\0乙"s, "600001", 7},
      {12345, "", "ABCDEFGHIJKL", "", 123456},
      {77, "\xff证券\xe4营业部", "新名称", "6000011", 10}};
  for (const RepeatBuyListRow& row : rows) {
    // Streaming row.number identifies the failing row.
    EXPECT_EQ(FormatRepeatBuyTraceLine(row), FormatGbkBytes("序号=%-04d,  %-50s,  %-10s,  %-10s,  %4d  \n", row.number,
                                                            row.branch, row.stockName, row.stockCode, row.count))
        << row.number;
  }
}

TEST_F(RepeatBuyStatsTest, InstitutionsAreSkippedAndBranchesListedOnceEndTheWalk) {
  // Each listing gives the institutions' seat two buys and A one buy. The days kDays[7..9] and
  // kDays[11..14] are exactly the seven days that Run(7) walks.
  for (int i = 0; i < 4; ++i) List(kDays[14 - i], "60000" + std::to_string(i), "股", {"机构专用", "机构专用", kBranchA});
  List(kDays[9], "000001", "股", {kBranchB});
  List(kDays[8], "000002", "股", {"两次营业部"});
  List(kDays[7], "000003", "股", {"两次营业部"});
  const RepeatBuyStatsResult result = Run(7);
  // The institutions' seat leads the ranking (8 buys); a branch bought once is never examined.
  ASSERT_FALSE(totals_.Rows().empty());
  EXPECT_EQ(totals_.Rows().front().YYBName, "机构专用");
  std::vector<std::string> examined;
  for (const RepeatBuySavedRow& row : result.saved) examined.push_back(row.branch);
  // Branches are examined in ranking order: A with four buys, then the branch with two. The
  // institutions' seat is skipped, and B, with one buy, is never reached.
  EXPECT_EQ(examined, (std::vector<std::string>{kBranchA, "两次营业部"}));
  EXPECT_EQ(Saved(result, kBranchB), nullptr);
}

TEST_F(RepeatBuyStatsTest, TwoRunsLeaveOneRowPerBranch) {
  // The row for a branch absent from the listings must survive both runs, while A's stale row must
  // be replaced.
  db_.AddBuy2Times("别的营业部", 9, 3, "0.33");
  db_.AddBuy2Times(kBranchA, 1, 1, "1.00");
  for (int i = 0; i < 3; ++i) List(kDays[14 - i], "600001", "甲", {kBranchA, kBranchB});
  Run(3);
  Run(3);
  const std::vector<RepeatBuySavedRow> table = Table();
  // The order of A and B is not fixed, so their names are compared after sorting.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], (RepeatBuySavedRow{"别的营业部", 9, 3, "0.33"}));
  std::vector<std::string> names = {table[1].branch, table[2].branch};
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {kBranchA, kBranchB};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(table[i].percentage, "1.00");
}

TEST_F(RepeatBuyStatsTest, AFailedWriteKeepsTheOldRowsTracesAndTells) {
  db_.AddBuy2Times(kBranchA, 1, 0, "0.00");
  for (int i = 0; i < 7; ++i) List(kDays[14 - i], "600001", "甲", {kBranchA, kBranchB});
  // Every insert fails, after the first branch's old row has been deleted.
  ASSERT_TRUE(db_.Market().Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON Buy2Times BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const RepeatBuyStatsResult result = Run(7);
  EXPECT_TRUE(result.writeFailed);
  EXPECT_FALSE(result.queryFailed);
  EXPECT_NE(result.error.find("refused"), std::string::npos);
  // A's old row is back, so the delete was undone together with the failed inserts.
  EXPECT_EQ(Table(), (std::vector<RepeatBuySavedRow>{{kBranchA, 1, 0, "0.00"}}));
  EXPECT_EQ(result.rows.size(), 2u);  // the list is still filled
  const std::string trace = folder_.ReadFile("TraceFile.txt");
  EXPECT_EQ(trace, result.trace);
  // The failure line comes after both list lines, in result.trace and in the file alike.
  EXPECT_TRUE(trace.ends_with(kRepeatBuyWriteFailedTrace));
  EXPECT_EQ(trace.substr(0, trace.size() - std::string(kRepeatBuyWriteFailedTrace).size()),
            FormatRepeatBuyTraceLine(result.rows[0]) + FormatRepeatBuyTraceLine(result.rows[1]));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRepeatBuyWriteFailedText);
  EXPECT_EQ(boxes[0].caption, "系统提示");
}

TEST_F(RepeatBuyStatsTest, TheRowsGoBesideTheTraceBeforeTheirBuy2TimesRowsAndOnlyWhenCounted) {
  for (int i = 0; i < 7; ++i) List(kDays[14 - i], "600001", "甲", {kBranchA, kBranchB});
  std::vector<RepeatBuyListRow> seen;
  std::size_t savedThen = 99;
  // The callback runs while Buy2Times is still empty, so the rows reach the caller before any row
  // is written.
  const RepeatBuyStatsResult result = RunRepeatBuyStats(db_.Market(), kToday, 7, totals_, 2, [&](const auto& rows) {
    seen = rows;
    savedThen = Table().size();
  });
  EXPECT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(seen, result.rows);
  EXPECT_EQ(savedThen, 0u);
  EXPECT_EQ(Table().size(), 2u);
  bool called = false;  // too few days: nothing counted, nothing handed over
  // Thirty days cannot be found among seven listing days, so nothing is counted and the callback
  // never fires.
  RunRepeatBuyStats(db_.Market(), kToday, 30, totals_, 2, [&](const auto&) { called = true; });
  EXPECT_FALSE(called);
}

TEST_F(RepeatBuyStatsTest, FewerThanNDaysWriteNothingExactlyNDaysRank) {
  for (int i = 0; i < 3; ++i) List(kDays[14 - i], "600001", "甲", {kBranchA});
  // Three listing days are fewer than four. The walk reports how many it found, and neither
  // totals_ nor Buy2Times is touched.
  RepeatBuyStatsResult result = Run(4);
  EXPECT_FALSE(result.walk.complete);
  EXPECT_EQ(result.walk.daysFound, 3);
  EXPECT_TRUE(result.saved.empty());
  EXPECT_TRUE(totals_.empty());
  EXPECT_TRUE(Table().empty());
  EXPECT_TRUE(Boxes().empty());

  // Exactly three days suffice. A met 600001 three times, which is one stock and one repeat, so
  // "1.00".
  result = Run(3);
  EXPECT_TRUE(result.walk.complete);
  EXPECT_EQ(Table(), (std::vector<RepeatBuySavedRow>{{kBranchA, 1, 1, "1.00"}}));
}

TEST_F(RepeatBuyStatsTest, NoDaysAskedGivesNothingAtOnce) {
  for (int i = 0; i < 3; ++i) List(kDays[14 - i], "600001", "甲", {kBranchA});
  const RepeatBuyStatsResult result = Run(0);
  EXPECT_TRUE(result.walk.complete);
  EXPECT_TRUE(result.saved.empty());
  EXPECT_TRUE(Table().empty());
}

TEST_F(RepeatBuyStatsTest, AFailedReadTellsAndWritesNothing) {
  List(kDays[14], "600001", "甲", {kBranchA});
  // Renaming StockInfo makes the read fail while the database stays open.
  ASSERT_TRUE(db_.Market().Execute("ALTER TABLE StockInfo RENAME TO Gone"));
  const RepeatBuyStatsResult result = Run(1);
  EXPECT_TRUE(result.queryFailed);
  EXPECT_TRUE(result.saved.empty());
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.starts_with("数据库查询失败!"));
  EXPECT_FALSE(folder_.Exists("TraceFile.txt"));
}

TEST(RepeatBuyPercentageTest, IsAFractionWithTwoDecimalsAndNoStockGivesZero) {
  EXPECT_EQ(FormatRepeatBuyPercentage(2, 3), "0.67");
  EXPECT_EQ(FormatRepeatBuyPercentage(0, 5), "0.00");
  EXPECT_EQ(FormatRepeatBuyPercentage(4, 4), "1.00");
  // With no stocks the result is "0.00"; nothing is divided by zero.
  EXPECT_EQ(FormatRepeatBuyPercentage(0, 0), "0.00");
}
