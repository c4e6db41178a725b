// The kinds of offer a basket line can carry (a promotion, a purchase limit, a
// customer type's promotion or price) with the words and colours of their tags,
// and the texts of the bars shown under the basket lines.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

struct OfferKind {
  Q_GADGET
  QML_VALUE_TYPE(offerKind)
  Q_PROPERTY(QString label MEMBER label CONSTANT)
  Q_PROPERTY(QColor background MEMBER background CONSTANT)
  Q_PROPERTY(QColor text MEMBER text CONSTANT)

 public:
  QString label;
  QColor background;
  QColor text;

  // Two kinds are the same when their words and background agree; the text
  // colour follows from those.
  bool operator==(const OfferKind& other) const { return label == other.label && background == other.background; }

  static OfferKind promotion();
  static OfferKind purchaseLimit();
  // A promotion or a price for a customer type ("vip", "colleague", any other
  // type reads as a member), in the loyalty scheme's colours for its members.
  static OfferKind typePromo(const QString& type, bool loyaltyMember);
  static OfferKind typePrice(const QString& type, bool loyaltyMember);
};

// "Aspirin: limited to 1 per transaction".
QString limitBarText(const QString& productName, int limit);
// The first line of an offer bar: the deal and its detail.
QString offerBarDealText(const QString& deal, const QString& detail);

// The offer kinds and bar texts as QML sees them.
class OfferKinds : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(OfferKind promotion READ promotion CONSTANT)
  Q_PROPERTY(OfferKind purchaseLimit READ purchaseLimit CONSTANT)

 public:
  using QObject::QObject;
  [[nodiscard]] OfferKind promotion() const { return OfferKind::promotion(); }
  [[nodiscard]] OfferKind purchaseLimit() const { return OfferKind::purchaseLimit(); }
  Q_INVOKABLE OfferKind typePromo(const QString& type, bool loyaltyMember) const {
    return OfferKind::typePromo(type, loyaltyMember);
  }
  Q_INVOKABLE OfferKind typePrice(const QString& type, bool loyaltyMember) const {
    return OfferKind::typePrice(type, loyaltyMember);
  }
  Q_INVOKABLE QString limitText(const QString& productName, int limit) const {
    return limitBarText(productName, limit);
  }
  Q_INVOKABLE QString dealText(const QString& deal, const QString& detail) const {
    return offerBarDealText(deal, detail);
  }
};
