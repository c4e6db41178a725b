/*
 * Converts detail lines into plain values a view can read, and converts a tapped row's key back
 * into a detail for the form that keeps the choices. Nothing is stored here.
 */
#include "features/product_check/presentation/online_details_view.h"

#include <QVariantList>

#include <algorithm>
#include <optional>

QVariantMap onlineDetailsForView(const QList<OnlineDetailLine>& lines) {
  // Without this return an empty list would report both "allOnline" and "allMine" as true.
  if (lines.isEmpty()) return {};
  QVariantList rows;
  for (const OnlineDetailLine& line : panelOrder(lines)) {
    rows << QVariantMap{{QStringLiteral("key"), nameOf(line.row.detail)},
                        {QStringLiteral("label"), labelOf(line.row.detail)},
                        {QStringLiteral("ours"), line.row.ours},
                        {QStringLiteral("online"), line.row.online},
                        {QStringLiteral("newCategory"), line.row.newCategory},
                        {QStringLiteral("used"), line.used}};
  }
  // With two of three lines used, neither flag is true.
  const auto used = [](const OnlineDetailLine& line) { return line.used; };
  return {{QStringLiteral("rows"), rows},
          {QStringLiteral("allOnline"), std::all_of(lines.cbegin(), lines.cend(), used)},
          {QStringLiteral("allMine"), std::none_of(lines.cbegin(), lines.cend(), used)}};
}

bool chooseDetail(const QString& key, bool online, OnlineDetailsActions& actions) {
  const std::optional<OnlineDetail> detail = onlineDetailNamed(key);
  // An unknown key leaves the form untouched.
  if (!detail) return false;
  if (online) {
    actions.useOnline(*detail);
  } else {
    actions.keepMine(*detail);
  }
  return true;
}
