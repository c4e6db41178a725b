// The found view's plain card of a product found online: its found name and
// price, which staff add through "Add product". Adding a found one with its
// details comes with its own card.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "features/product_check/presentation/price_check/price_check_dialog.h"

class PlainFoundCard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the product check")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString price READ price CONSTANT)
  Q_PROPERTY(QString code READ code CONSTANT)
  Q_PROPERTY(QString source READ source CONSTANT)

 public:
  PlainFoundCard(FoundOnlineShown shown, PriceCheckCardHost& host, QObject* parent = nullptr);

  // The found name, brand first; "Unnamed product" when none came.
  [[nodiscard]] QString name() const;
  // The price to propose, or "No online price".
  [[nodiscard]] QString price() const;
  [[nodiscard]] QString code() const { return _shown.code; }
  // The catalogue that knows it: "Community catalogue" or "Online catalogue".
  [[nodiscard]] QString source() const;

  Q_INVOKABLE void add() { _host.addAskedProduct(); }
  Q_INVOKABLE void close() { _host.closeCheck(); }

 private:
  FoundOnlineShown _shown;
  PriceCheckCardHost& _host;
};

// The plain card for details found for a code the shop lacks.
PriceCheckCard plainFoundCard(FoundOnlineShown shown, PriceCheckCardHost& host);
