#include "controls/line_cut.h"

#include <optional>

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// A character of a figure, code or date: no cut follows one.
bool IsFigure(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= u'\uFF10' && c <= u'\uFF19') || std::u16string_view(u".,:%+-/()").find(c) != std::u16string_view::npos;
}

// Between units p - 1 and p, inside a field: after a character that is no figure's
// (so a figure keeps its unit, "0.70亿"), and not between the two halves of one.
bool MayCutInside(std::u16string_view text, std::size_t p) {
  const char16_t before = text[p - 1];
  const char16_t after = text[p];
  return !IsSpace(before) && !IsSpace(after) && !IsFigure(before) && !(after >= 0xDC00 && after <= 0xDFFF);
}

}  // namespace

std::size_t CutLineEnd(std::u16string_view text, int room, const LineWidth& width) {
  // The last field end that fits; a place inside the first field when none does.
  std::optional<std::size_t> fieldEnd;
  std::size_t inside = 0;
  for (std::size_t p = 1; p < text.size(); ++p) {
    const bool end = p >= 2 && IsSpace(text[p - 1]) && !IsSpace(text[p - 2]);
    if (!end && (fieldEnd || !MayCutInside(text, p))) continue;
    if (width(p) > room) break;
    if (end) {
      fieldEnd = p;
    } else {
      inside = p;
    }
  }
  return fieldEnd.value_or(inside);
}

std::size_t CutLineStart(std::u16string_view text, int hidden, const LineWidth& width) {
  // The first field start that leaves the covered part behind; a place inside the last
  // field when none does.
  std::optional<std::size_t> fieldStart;
  std::size_t inside = text.size();
  for (std::size_t s = text.size(); s-- > 1;) {
    const bool start = s + 1 < text.size() && IsSpace(text[s]) && !IsSpace(text[s + 1]);
    if (!start && (fieldStart || !MayCutInside(text, s))) continue;
    if (width(s) < hidden) break;
    if (start) {
      fieldStart = s;
    } else {
      inside = s;
    }
  }
  return fieldStart.value_or(inside);
}

std::size_t ShownLength(std::u16string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  return n;
}
