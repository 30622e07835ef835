#pragma once
// Where a list's line, or a table's cell, is cut when it is wider than the room it has,
// so that a figure, code or date is shown whole or not at all. Its fields are the runs
// of characters between spaces: the line is cut before the first field that does not
// fit, and the "…" stands after the last whole one (and its space). Only a line whose
// first field alone is too wide is cut inside that field, and never after a figure
// character (digits, Latin letters and the signs, points, colons, slashes and brackets
// of a figure): a name is cut at a character, a figure never, nor parted from its unit.
//
// `width(n)`: how wide the text's first n UTF-16 units are drawn; it grows with n.

#include <cstddef>
#include <functional>
#include <string_view>

using LineWidth = std::function<int(std::size_t)>;

// The number of units to show before a "…" when `room` is left for them: the end of a
// field with the space after it, else a place inside the first field, else 0.
std::size_t CutLineEnd(std::u16string_view text, int room, const LineWidth& width);

// The same at the start of a line whose first `hidden` pixels are covered (by its
// "…"): the unit the shown end starts at, the space before a field, else a place
// inside the last field, else the text's length.
std::size_t CutLineStart(std::u16string_view text, int hidden, const LineWidth& width);

// The text's length without its trailing spaces: a line that only they overrun is whole.
std::size_t ShownLength(std::u16string_view text);
