// The back office controls' rules as their QML reads them: the pager's words
// and bounds, the footer, the columns' widths, the record card's initial,
// the pills' colours and the period choices.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class BoRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "pages", "current", "showing", "position", "previousEnabled",
  // "nextEnabled", "previousStart", "nextStart".
  Q_INVOKABLE [[nodiscard]] QVariantMap pager(int start, int shown, int total, int pageSize) const;
  Q_INVOKABLE [[nodiscard]] bool footerHasPager(int total) const;
  Q_INVOKABLE [[nodiscard]] QString footerShowing(int total) const;
  // Columns are maps of "flex" and, for a fixed column, "width".
  Q_INVOKABLE [[nodiscard]] QVariantList columnWidths(const QVariantList& columns, double room) const;
  Q_INVOKABLE [[nodiscard]] QString initialOf(const QString& title) const;
  // "background" and "text" of a pill kind by name.
  Q_INVOKABLE [[nodiscard]] QVariantMap pill(const QString& kind) const;
  // Maps of "name" and "label", in the picker's order.
  Q_INVOKABLE [[nodiscard]] QVariantList periods() const;
  Q_INVOKABLE [[nodiscard]] QString emptyEnding(const QString& period) const;
};
