#include "controls/line_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// As the list's monospaced font draws them: two columns for a CJK character, one else.
LineWidth Columns(std::u16string_view text) {
  return [text](std::size_t n) {
    int columns = 0;
    for (std::size_t i = 0; i < n; ++i) columns += text[i] < u'\u2E80' ? 1 : 2;
    return columns;
  };
}
std::u16string End(std::u16string_view text, int room) {
  return std::u16string(text.substr(0, CutLineEnd(text, room, Columns(text))));
}
std::u16string Start(std::u16string_view text, int hidden) {
  return std::u16string(text.substr(CutLineStart(text, hidden, Columns(text))));
}

}  // namespace

TEST(LineCut, AFigureCodeOrDateIsShownWholeOrNotAtAllAndANameIsCutOnlyWhenItMust) {
  const std::u16string line = u"03 *ST长江投资 300060 1 158";
  EXPECT_EQ(End(line, 26), u"03 *ST长江投资 300060 1 ");  // the edge inside 158
  EXPECT_EQ(End(line, 23), u"03 *ST长江投资 300060 ");    // inside 1 and its space
  EXPECT_EQ(End(line, 13), u"03 ");                         // inside the name: the field goes
  EXPECT_EQ(End(line, 2), u"");                             // inside the first figure
  EXPECT_EQ(End(u"*ST长江投资 600000", 8), u"*ST长江");      // a first field too wide: a name is cut
  EXPECT_EQ(End(u"-2109.30亿 2", 9), u"");                  // a figure keeps its unit
  EXPECT_EQ(Start(u"温州系 股票108 600109 -4276", 16), u" -4276");  // hidden up to inside 600109
  EXPECT_EQ(Start(u"温州系股票", 3), u"系股票");
  EXPECT_EQ(Start(u"600109", 1), u"");
  EXPECT_EQ(ShownLength(u"600000 浦发  "), 9u);
}
