// The found view's cards as plain read-only cards: our product's name,
// price, barcode and PLU with its on-sale note and a Close key, and a product
// found online by its found name and price, which staff add through "Add
// product". Editing our product and adding a found one with its details come
// with their own cards.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "features/product_check/presentation/price_check/price_check_dialog.h"

class PlainProductCard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the product check")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString price READ price CONSTANT)
  Q_PROPERTY(QString barcode READ barcode CONSTANT)
  Q_PROPERTY(QString plu READ plu CONSTANT)
  Q_PROPERTY(QString saleNote READ saleNote CONSTANT)
  Q_PROPERTY(QString shownCode READ shownCode CONSTANT)
  Q_PROPERTY(QString lastChanged READ lastChanged CONSTANT)

 public:
  PlainProductCard(OurProductShown shown, PriceCheckCardHost& host, QObject* parent = nullptr);

  [[nodiscard]] QString name() const { return _shown.product.displayName(); }
  // The price, or "Open price" for a product priced at each sale.
  [[nodiscard]] QString price() const;
  // "–" when it has none.
  [[nodiscard]] QString barcode() const;
  [[nodiscard]] QString plu() const;
  [[nodiscard]] QString saleNote() const { return _shown.saleNote.value_or(QString()); }
  [[nodiscard]] QString shownCode() const { return _shown.shownCode.value_or(QString()); }
  [[nodiscard]] QString lastChanged() const;

  Q_INVOKABLE void close() { _host.closeCheck(); }

 private:
  OurProductShown _shown;
  PriceCheckCardHost& _host;
};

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

class PlainPriceCheckCards final : public PriceCheckCards {
 public:
  PriceCheckCard ourProduct(OurProductShown shown, PriceCheckCardHost& host) override;
  PriceCheckCard foundOnline(FoundOnlineShown shown, PriceCheckCardHost& host) override;
};
