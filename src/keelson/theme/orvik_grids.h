// How the orvik sale screen lays out its department keys and quick keys,
// how large their words are, and the texts of its status line.
#pragma once

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "keelson/platform/clock.h"
#include "keelson/theme/orvik_style.h"

// The margin round each key grid of the sale screen (department keys, quick
// keys, the keypad). One margin for all, so that grids placed side by side or
// one above the other have their outer key edges in line.
inline constexpr double kOrvikGridMargin = 6;

// Keys of a key grid, three to a row with 8 between them and a 6 margin.
struct OrvikGridLayout {
  double keyWidth = 0;
  double keyHeight = 0;
  int rows = 0;
  bool scrolls = false;
  // Every key's place, in order; a fixed-place layout leaves rows empty.
  QList<QRectF> places;
  // The height of everything laid out, margins included.
  double contentHeight = 0;

  bool operator==(const OrvikGridLayout&) const = default;
};

// Four rows fill the height when there is room; more than twelve departments
// make the grid scroll.
[[nodiscard]] OrvikGridLayout orvikDepartmentGrid(int count, double width, double height);
// A department's words: large for short names, smaller past six letters.
[[nodiscard]] double orvikDepartmentWordSize(const QString& name);

// A tall (portrait) quick-key area has seven rows and fills them from the
// bottom up with up to 21 keys; otherwise keys flow in rows of three.
[[nodiscard]] OrvikGridLayout orvikQuickKeyGrid(int count, double width, double height);

// The keypad's fifteen keys, row by row: five rows of three sharing the room
// inside the grid margin equally, 10 apart.
[[nodiscard]] QList<QRectF> orvikKeypadPlaces(double width, double height);

// The width of a word set in the look's interface face at a size, weight 700.
using WordWidth = std::function<double(const QString& word, int size)>;
// How a quick key sets its words: the size and how many lines they may take.
struct OrvikQuickKeyWords {
  int size = 13;
  int lines = 2;
  bool operator==(const OrvikQuickKeyWords&) const = default;
};
// The line height of a quick key's words, as a multiple of their size.
inline constexpr double kOrvikQuickKeyLineHeight = 1.1;
// The largest size from 22 down to 14 at which every word of the text fits
// the width with 6 to spare and the words, broken between them, fill at most
// two lines. A name that two lines cannot hold at any of those sizes takes
// more lines, at the largest size from 22 down to 9 where every word fits the
// width and the lines fit `height`, rather than lose the end of a word; 9
// with as many lines as fit when none does.
[[nodiscard]] OrvikQuickKeyWords orvikQuickKeyWords(const QString& text, double width, double height,
                                                    const WordWidth& measure);
[[nodiscard]] WordWidth orvikWordWidth(const OrvikStyle& style);

// "09:07".
[[nodiscard]] QString orvikTimeOf(const QDateTime& time);
// "01/02/2025", day first.
[[nodiscard]] QString orvikDateOf(const QDateTime& time);
// The status line's lead: the shop's name and when the shift started (in shop
// time), the parts that are not empty joined in the look's way.
[[nodiscard]] QString orvikLeadFor(const OrvikStyle& style, const QString& name, std::optional<Instant> shiftStart);

// The words of a top-row key on one line, or split at the last space into two
// when one line is wider than the room.
[[nodiscard]] QStringList orvikTopWordLines(const QString& label, double room,
                                            const std::function<double(const QString&)>& lineWidth);
