// The rules of a back office table: what its pager and footer read and
// allow, the share of width each column takes, and the little texts of the
// record card and pills.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Rows a back office table shows at a time.
inline constexpr int kBoPageSize = 6;

struct BoPagerFace {
  int pages = 1;
  int current = 1;
  QString showing{};  // "Showing 3–4 of 9", or "Nothing to show"
  QString position{};  // "1 / 2"
  bool previousEnabled = false;
  bool nextEnabled = false;
  int previousStart = 0;  // the start the previous arrow asks for, never below 0
  int nextStart = 0;

  bool operator==(const BoPagerFace&) const = default;
};

[[nodiscard]] BoPagerFace boPagerFace(int start, int shown, int total, int pageSize);

// A footer holds a pager only beyond one page of rows.
[[nodiscard]] bool boFooterHasPager(int total);
// The footer's own words when there is no pager: "Showing 1–6 of 6".
[[nodiscard]] QString boFooterShowing(int total);

struct BoColumnSize {
  double flex = 1;
  std::optional<double> width{};  // fixed when set
};
// The width of each column in `room`, 12 apart: fixed columns keep their
// width, the others share what remains by flex × 10 to the nearest whole.
[[nodiscard]] QList<double> boColumnWidths(const QList<BoColumnSize>& columns, double room);

// The record card's circle: the first character of the trimmed title in
// upper case, "?" for a blank title.
[[nodiscard]] QString boInitialOf(const QString& title);

enum class BoPillKind { plain, green, amber, blue, purple };
struct BoPillColours {
  QString background{};
  QString text{};
};
[[nodiscard]] BoPillColours boPillColours(BoPillKind kind);
// By the kind's name; an unknown name is plain.
[[nodiscard]] BoPillKind boPillKindNamed(const QString& name);
