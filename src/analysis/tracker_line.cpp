/*
 * Builds the tracker's list lines, their colours and the bytes of its file. The Format functions
 * print the three layouts through FormatGbk, and the Make functions wrap them with the stock name,
 * code, day and team through WithRoles. TrackerLineMaker rebuilds the branch and buy/sell layouts
 * piece by piece in a reused buffer, caching each non-ASCII text's GBK round trip and byte width
 * so Pad can fill to the printf width. TrackerFileBytes converts lines to GBK with AppendGbk,
 * which caches each non-ASCII run it converts, per thread.
 */
#include "analysis/tracker_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/app_paths.h"
#include "platform/clock.h"
#include "storage/charset.h"
#include "storage/day_range.h"
#include "storage/gbk_format.h"

std::string TrackerToday(const IClock& clock) {
  const LocalTime now = clock.Now();
  return DayText(now.year, now.month, now.day);
}

COLORREF TrackerDateColour(const std::string& date, const std::string& today) {
  return date == today ? kTrackerTodayColour : kTrackerLineColour;
}

int TruncateAmount(double amount) {
  // NaN is caught first because casting it to int has no defined result.
  if (std::isnan(amount)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
  // Out-of-range values clamp: 3e9 gives the int maximum, while -12.7 falls through to the cast
  // and gives -12.
  if (amount >= kMax) return std::numeric_limits<int>::max();
  if (amount <= kMin) return std::numeric_limits<int>::min();
  return static_cast<int>(amount);  // toward zero
}

std::string FormatBranchLineText(int number, const std::string& stockName, const std::string& stockCode,
                                 const std::string& date, int net, double close) {
  return FormatGbk("%02d %-8s %-6s  %-8s 净买入:%-5d, 收:%0.2f", number, stockName, stockCode, date, net, close);
}

std::string FormatBuySellLineText(int number, const std::string& stockName, const std::string& stockCode,
                                  const std::string& date, int buy, int sell, double close) {
  return FormatGbk("%02d %-8s %-7s %-8s 买:%-5d, 卖:%-5d, 收:%0.2f", number, stockName, stockCode, date, buy, sell,
                   close);
}

std::string FormatTeamLineText(int number, const std::string& stockName, const std::string& stockCode,
                               const std::string& date, const std::string& teamName, double netYi, double close) {
  return FormatGbk("%02d %-8s %-7s  %-8s %-8s 净买:%-5.2f亿 收:%0.2f", number, stockName, stockCode, date, teamName,
                   netYi, close);
}

namespace {

TrackerLine WithRoles(std::string text, COLORREF colour, const std::string& stockName, const std::string& stockCode,
                      const std::string& date, const std::string& teamName = "") {
  TrackerLine line;
  line.text = std::move(text);
  line.colour = colour;
  line.code = stockCode;
  line.stockName = stockName;
  line.date = date;
  line.teamName = teamName;
  return line;
}

}  // namespace

TrackerLine MakeBranchLine(int number, const std::string& stockName, const std::string& stockCode,
                           const std::string& date, int net, double close, const std::string& today) {
  return WithRoles(FormatBranchLineText(number, stockName, stockCode, date, net, close),
                   TrackerDateColour(date, today), stockName, stockCode, date);
}

TrackerLine MakeBuySellLine(int number, const std::string& stockName, const std::string& stockCode,
                            const std::string& date, int buy, int sell, double close, const std::string& today) {
  return WithRoles(FormatBuySellLineText(number, stockName, stockCode, date, buy, sell, close),
                   TrackerDateColour(date, today), stockName, stockCode, date);
}

TrackerLine MakeTeamLine(int number, const std::string& stockName, const std::string& stockCode,
                         const std::string& date, const std::string& teamName, double netYi, double close) {
  // A net of exactly 0 takes the loss colour.
  return WithRoles(FormatTeamLineText(number, stockName, stockCode, date, teamName, netYi, close),
                   netYi > 0 ? kTrackerTeamGainColour : kTrackerTeamLossColour, stockName, stockCode, date, teamName);
}

const TrackerLineMaker::Shown& TrackerLineMaker::Of(std::string_view text) {
  // A search meets a few thousand names, codes and days; a maker that has kept very
  // many starts again rather than grow without end.
  constexpr std::size_t kMostKept = 1 << 16;
  // index_ and shown_ are cleared together, so every id kept in the index is still a position in
  // shown_. A returned reference holds only until the next call, since push_back may move shown_.
  if (shown_.size() >= kMostKept) {
    index_.Clear();
    shown_.clear();
  }
  const auto [id, added] = index_.Emplace(text, static_cast<std::uint32_t>(shown_.size()));
  if (added) {
    std::string gbk = ToGbk(text);
    // find gives npos when there is no NUL, so min keeps the whole text; otherwise it is cut there
    // as "%s" would cut it.
    gbk.resize(std::min(gbk.size(), gbk.find('\0')));  // "%s" stops at a NUL
    shown_.push_back({FromGbk(gbk), gbk.size()});
  }
  return shown_[*id];
}

void TrackerLineMaker::Pad(std::string_view text, std::size_t width) {
  // A text of ASCII without a NUL (a code, a day) is its own GBK and shown as it
  // stands: it needs no look-up.
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) - 1u < 0x7fu; });
  std::size_t bytes = text.size();
  if (plain) {
    line_ += text;
  } else {
    const Shown& shown = Of(text);
    line_ += shown.text;
    bytes = shown.bytes;
  }
  // A text wider than the field is not cut, as with printf.
  if (bytes < width) line_.append(width - bytes, ' ');
}

void TrackerLineMaker::Number(int value, bool zeroPadTwo) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  if (zeroPadTwo) {
    // 7 becomes "07"; -5 is already two characters and stays "-5", as "%02d" prints it.
    if (length < 2) line_ += '0';  // one digit: "%02d"
    line_.append(digits, length);
  } else {
    line_.append(digits, length);
    // 42 becomes "42" followed by three blanks.
    if (length < 5) line_.append(5 - length, ' ');  // "%-5d"
  }
}

void TrackerLineMaker::Close(double close) {
  char digits[400];  // "%0.2f" of the largest double
  // to_chars with a precision prints as printf does in the C locale, so this matches "%0.2f" byte
  // for byte.
  const auto end = std::to_chars(digits, digits + sizeof digits, close, std::chars_format::fixed, 2).ptr;
  line_.append(digits, static_cast<std::size_t>(end - digits));
}

TrackerLine TrackerLineMaker::Done(std::string_view stockName, std::string_view stockCode, std::string_view date,
                                   const std::string& today) {
  TrackerLine line;
  // Room for the number a line made with 0 gets later ("00" becomes up to ten digits):
  // numbering it then moves no line to a larger buffer.
  constexpr std::size_t kNumberRoom = 8;
  line.text.reserve(line_.size() + kNumberRoom);
  line.text = line_;
  line.colour = date == today ? kTrackerTodayColour : kTrackerLineColour;
  line.code = stockCode;
  line.stockName = stockName;
  line.date = date;
  return line;
}

TrackerLine TrackerLineMaker::Branch(int number, std::string_view stockName, std::string_view stockCode,
                                     std::string_view date, int net, double close, const std::string& today) {
  // "%02d %-8s %-6s  %-8s 净买入:%-5d, 收:%0.2f"
  line_.clear();
  // These steps must match FormatBranchLineText exactly, so a change to either layout needs the
  // same change in the other.
  Number(number, true);
  line_ += ' ';
  Pad(stockName, 8);
  line_ += ' ';
  // The code field is 6 wide here and 7 in BuySell, as in the two formats.
  Pad(stockCode, 6);
  line_ += "  ";
  Pad(date, 8);
  line_ += " 净买入:";
  Number(net, false);
  line_ += ", 收:";
  Close(close);
  return Done(stockName, stockCode, date, today);
}

TrackerLine TrackerLineMaker::BuySell(int number, std::string_view stockName, std::string_view stockCode,
                                      std::string_view date, int buy, int sell, double close,
                                      const std::string& today) {
  // "%02d %-8s %-7s %-8s 买:%-5d, 卖:%-5d, 收:%0.2f"
  line_.clear();
  Number(number, true);
  line_ += ' ';
  Pad(stockName, 8);
  line_ += ' ';
  Pad(stockCode, 7);
  line_ += ' ';
  Pad(date, 8);
  line_ += " 买:";
  Number(buy, false);
  line_ += ", 卖:";
  Number(sell, false);
  line_ += ", 收:";
  Close(close);
  return Done(stockName, stockCode, date, today);
}

std::string TrackerFilePath() { return AppPath("\\临时文件\\追踪游资.txt"); }

namespace {

// Appends `text` in GBK as ToGbk converts it: ASCII as it stands, and each run of other
// characters converted once and kept by the thread, for the stock names and words that
// come back line after line. A run that is not whole UTF-8 (ToGbk would mark it with a
// '?' that may take in a neighbour) has the whole text converted at once instead.
void AppendGbk(std::string& out, std::string_view text) {
  // Both caches belong to the thread, so the searches' threads convert side by side without a
  // lock; runs maps a run to its position in converted.
  thread_local TextIndex runs;
  thread_local std::vector<std::string> converted;
  constexpr std::size_t kMostKept = 1 << 16;
  const std::size_t start = out.size();
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    const bool plain = ascii(text[i]);
    while (end < text.size() && ascii(text[end]) == plain) ++end;
    const std::string_view run = text.substr(i, end - i);
    i = end;
    if (plain) {
      out += run;
      continue;
    }
    const std::uint64_t hash = TextIndex::HashOf(run);
    // The hash is computed once and used both for the look-up and for Emplace below.
    if (const std::uint32_t* kept = runs.Find(run, hash)) {
      out += converted[*kept];
      continue;
    }
    if (!IsValidUtf8(run)) {
      // Whatever this text already appended is dropped, so the whole text is converted once with
      // nothing left half-converted.
      out.resize(start);
      out += ToGbk(text);
      return;
    }
    // Both caches are cleared together, so each kept index still points into converted.
    if (converted.size() >= kMostKept) {
      runs.Clear();
      converted.clear();
    }
    runs.Emplace(run, hash, static_cast<std::uint32_t>(converted.size()));
    converted.push_back(ToGbk(run));
    out += converted.back();
  }
}

}  // namespace

std::string TrackerFileBytes(const std::string& headerLine, const std::vector<TrackerLine>& lines) {
  // The header is converted whole, not through the run cache.
  std::string bytes = ToGbk(headerLine);
  for (const TrackerLine& line : lines) {
    // Each line is written as " %s \n", with the leading and trailing blank around the converted
    // text.
    bytes += ' ';
    AppendGbk(bytes, line.text);
    bytes += " \n";
  }
  return bytes;
}

std::string BranchFileHeader(const std::string& branch) { return " 追踪敢死队：" + branch + " \n"; }

std::string TwoBranchFileHeader(const std::string& team1, const std::string& team2) {
  return " 追踪敢死队：" + team1 + "    , " + team2 + " \n";
}

std::string KeywordFileHeader(const std::string& keyword) { return " 追踪关键字：" + keyword + "    ,  \n"; }

std::string StockFileHeader(const std::string& first, const std::string& second) {
  return " 追踪个股：" + first + "    , " + second + " \n";
}
