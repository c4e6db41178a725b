// How a badge tag reads and which colours it wears: each badge its own
// colour with near-black words, or, in the loyalty scheme's form, "PRK · "
// and the label in dark olive on the scheme's yellow, whatever the badge.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include "features/customers/domain/customer_groups.h"

struct BadgeTagLook {
  QString words;
  QColor fill;
  QColor ink;

  bool operator==(const BadgeTagLook&) const = default;
};

[[nodiscard]] BadgeTagLook badgeTagLook(PrkBadge badge, bool scheme);

class PrkBadgeTags : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // By the badge's stored name ("gold"); an unknown name reads as "member".
  Q_INVOKABLE QString words(const QString& badge, bool scheme) const { return _look(badge, scheme).words; }
  Q_INVOKABLE QColor fill(const QString& badge, bool scheme) const { return _look(badge, scheme).fill; }
  Q_INVOKABLE QColor ink(const QString& badge, bool scheme) const { return _look(badge, scheme).ink; }

 private:
  static BadgeTagLook _look(const QString& badge, bool scheme) {
    return badgeTagLook(prkBadgeFromText(badge).value_or(PrkBadge::member), scheme);
  }
};
