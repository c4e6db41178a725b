// Text fitting of the display screens: a basket line's name shortened in the
// middle so its quantity mark always shows whole.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "features/customer_display/presentation/basket_screen.h"

// The name as shown before `mark` (" × 3", or empty) in `font` within
// `width`: the whole name when it fits, else the middle-cut name with the
// most characters that still fits beside the mark. A width below 0 is unbounded.
[[nodiscard]] QString fittedItemName(const QString& name, const QString& mark, const QFont& font, double width);

// " × 3" for a quantity above 1, else nothing.
[[nodiscard]] QString quantityMark(qint64 qty);

// The basket rows' heights, for counting the rows scrolled out of view.
inline constexpr double kItemRowHeight = 46;
inline constexpr double kSavingRowHeight = 36;
// The bottom edge of each item row (not saving rows) in the list's content;
// `rows` as the view gives them, each with its "saving" flag.
[[nodiscard]] QList<double> itemRowBottoms(const QVariantList& rows);

class DisplayText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString itemName(const QString& name, const QString& mark, const QFont& font, double width) const {
    return fittedItemName(name, mark, font, width);
  }
  Q_INVOKABLE QString mark(qint64 qty) const { return quantityMark(qty); }
  // "and 3 earlier items" for the item rows wholly above the list's room.
  Q_INVOKABLE QString earlierItems(const QVariantList& rows, double hidden) const {
    return earlierItemsText(itemRowBottoms(rows), hidden);
  }
  // The basket column's {scale, width, height} in the room it has.
  Q_INVOKABLE QVariantMap basketFit(double fixedHeight, double width, double height) const {
    const BasketFit fit = ::basketFit(fixedHeight, width, height);
    return {{QStringLiteral("scale"), fit.scale},
            {QStringLiteral("width"), fit.width},
            {QStringLiteral("height"), fit.height}};
  }
};
