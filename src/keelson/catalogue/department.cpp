/*
 * Copies a department with some fields changed, filters a catalogue list down to what a key row or
 * a top-level page shows, and turns an icon name into one that can be drawn. Both filters keep the
 * caller's order, and neither looks at active or deleted, so inactive or deleted departments pass
 * through.
 */
#include "keelson/catalogue/department.h"

#include "keelson/copy_with.h"
#include "keelson/pos_template/key_tint.h"

// A field added to Department needs its line here as well as in Changes, or a change to it is
// silently lost.
Department Department::copyWith(const Changes& c) const {
  Department d = *this;
  takeChange(d.id, c.id);
  takeChange(d.name, c.name);
  takeChange(d.icon, c.icon, c.clearIcon);
  takeChange(d.colour, c.colour, c.clearColour);
  takeChange(d.vatRate, c.vatRate);
  takeChange(d.taxRateId, c.taxRateId, c.clearTaxRateId);
  takeChange(d.parentId, c.parentId, c.clearParentId);
  takeChange(d.minAge, c.minAge, c.clearMinAge);
  takeChange(d.bornBan, c.bornBan);
  takeChange(d.isTag, c.isTag);
  takeChange(d.sort, c.sort);
  takeChange(d.active, c.active);
  takeChange(d.deleted, c.deleted);
  return d;
}

QList<Department> keyDepartments(const QList<Department>& departments) {
  QList<DepartmentTriple> triples;
  for (const auto& department : departments)
    triples << DepartmentTriple{department.id, department.name, department.parentId};
  // Worked out from every department, tags included, before any is dropped, so a parent that is
  // itself filtered out below still counts in this step.
  const QList<QString> charge = cashbackChargeIds(triples);
  QList<Department> offered;
  for (const auto& department : departments)
    if (!department.isTag && !charge.contains(department.id)) offered << department;
  return offered;
}

QList<Department> topLevelDepartments(const QList<Department>& departments) {
  QList<Department> top;
  for (const auto& department : departments)
    if (!department.parentId) top << department;
  return top;
}

QString departmentIcon(const std::optional<QString>& iconName) {
  static const QList<QString> known{
      QStringLiteral("wine_bar"),        QStringLiteral("bakery_dining"),
      QStringLiteral("cookie"),          QStringLiteral("egg"),
      QStringLiteral("lunch_dining"),    QStringLiteral("eco"),
      QStringLiteral("shopping_basket"), QStringLiteral("cleaning_services"),
      QStringLiteral("newspaper"),       QStringLiteral("smoke_free"),
      QStringLiteral("receipt_long"),    QStringLiteral("local_drink"),
      QStringLiteral("icecream"),        QStringLiteral("pets"),
      QStringLiteral("medication"),
  };
  // The match is exact and case-sensitive: "Cookie" gets the default icon.
  if (iconName && known.contains(*iconName)) return *iconName;
  return QStringLiteral("inventory_2");
}
