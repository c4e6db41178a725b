/*
 * Passes calls from QML on to plain C++ rules and packs their answers into maps and lists that QML
 * can read. It holds no state of its own. The map keys are the contract with the pages, so a
 * renamed key would read as undefined there instead of failing to build.
 */
#include "features/back_office/presentation/bo_rules.h"

#include "features/back_office/domain/bo_paging.h"
#include "features/back_office/domain/bo_period.h"

QVariantMap BoRules::pager(int start, int shown, int total, int pageSize) const {
  const BoPagerFace face = boPagerFace(start, shown, total, pageSize);
  return {{QStringLiteral("pages"), face.pages},
          {QStringLiteral("current"), face.current},
          {QStringLiteral("showing"), face.showing},
          {QStringLiteral("position"), face.position},
          {QStringLiteral("previousEnabled"), face.previousEnabled},
          {QStringLiteral("nextEnabled"), face.nextEnabled},
          {QStringLiteral("previousStart"), face.previousStart},
          {QStringLiteral("nextStart"), face.nextStart}};
}

bool BoRules::footerHasPager(int total) const { return boFooterHasPager(total); }

QString BoRules::footerShowing(int total) const { return boFooterShowing(total); }

QVariantList BoRules::columnWidths(const QVariantList& columns, double room) const {
  QList<BoColumnSize> sizes;
  for (const QVariant& column : columns) {
    const QVariantMap map = column.toMap();
    BoColumnSize size{.flex = map.value(QStringLiteral("flex"), 1.0).toDouble()};
    const QVariant width = map.value(QStringLiteral("width"));
    if (width.isValid() && !width.isNull()) size.width = width.toDouble();
    sizes << size;
  }
  QVariantList widths;
  for (double width : boColumnWidths(sizes, room)) widths << width;
  return widths;
}

QString BoRules::initialOf(const QString& title) const { return boInitialOf(title); }

QVariantMap BoRules::pill(const QString& kind) const {
  const BoPillColours colours = boPillColours(boPillKindNamed(kind));
  return {{QStringLiteral("background"), colours.background}, {QStringLiteral("text"), colours.text}};
}

QVariantList BoRules::periods() const {
  QVariantList list;
  for (BoPeriod period : boPeriods())
    list << QVariantMap{{QStringLiteral("name"), nameOf(period)}, {QStringLiteral("label"), labelOf(period)}};
  return list;
}

QString BoRules::emptyEnding(const QString& period) const {
  // The leading colons are needed because this method hides the free function of the same name. A
  // name that is not a known period counts as today.
  return ::emptyEnding(boPeriodNamed(period).value_or(BoPeriod::today));
}
