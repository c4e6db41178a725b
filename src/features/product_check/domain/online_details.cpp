/*
 * Turns each detail into its label, its key and its log name, reads a key back, and puts the
 * panel's rows in order. The key from nameOf serves both directions, so a changed key changes what
 * onlineDetailNamed accepts and what logs show.
 */
#include "features/product_check/domain/online_details.h"

#include <algorithm>

#include "features/product_check/domain/diagnostic_name.h"

QString labelOf(OnlineDetail detail) {
  switch (detail) {
    case OnlineDetail::name:
      return QStringLiteral("Name");
    case OnlineDetail::category:
      return QStringLiteral("Category");
    case OnlineDetail::vat:
      return QStringLiteral("VAT");
    case OnlineDetail::idCheck:
      return QStringLiteral("ID check");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

QString nameOf(OnlineDetail detail) {
  switch (detail) {
    case OnlineDetail::name:
      return QStringLiteral("name");
    case OnlineDetail::category:
      return QStringLiteral("category");
    case OnlineDetail::vat:
      return QStringLiteral("vat");
    case OnlineDetail::idCheck:
      return QStringLiteral("idCheck");
  }
  return {};
}

QString diagnosticName(OnlineDetail detail) { return diagnosticName(u"OnlineDetail", nameOf(detail)); }

// The match is exact, so the label "Name" finds nothing where the key "name" does.
std::optional<OnlineDetail> onlineDetailNamed(const QString& name) {
  for (const OnlineDetail detail : kOnlineDetails) {
    if (nameOf(detail) == name) return detail;
  }
  return std::nullopt;
}

QList<OnlineDetailLine> panelOrder(QList<OnlineDetailLine> lines) {
  // The stable form keeps the other rows in the order given; a plain partition could shuffle them.
  std::stable_partition(lines.begin(), lines.end(),
                        [](const OnlineDetailLine& line) { return line.row.detail == OnlineDetail::idCheck; });
  return lines;
}
