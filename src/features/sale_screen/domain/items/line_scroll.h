// How far ahead of the selected basket line the list scrolls: stepping through
// the lines one at a time keeps a few of the next lines in view, a jump brings
// just the chosen line into view.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// The selection's move between two calls of `show`.
class LineStepTracker {
 public:
  // The step to the line's position (+1, −1, or 0 for a jump or a first
  // showing); none, and nothing remembered, when the id is not listed.
  struct Move {
    int index = 0;
    int step = 0;
  };
  std::optional<Move> moveTo(const QString& id, const QList<QString>& ids);

 private:
  std::optional<int> _last;
};

// The line to bring into view for a move to `index` of `count` lines, when
// rows of `rowHeight` fill a view of `viewHeight`.
[[nodiscard]] int lineScrollTarget(int index, int step, int count, double rowHeight, double viewHeight);
