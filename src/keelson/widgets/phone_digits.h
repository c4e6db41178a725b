// The input rule of the customer "Phone" box: it holds a national number of
// the till's country, so a pasted international form loses its own dialling
// code, anything but digits and spaces goes, and an edit that would hold
// more digits than the country's numbers have is refused.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "keelson/format/phone.h"

// A box's text with its caret.
struct BoxText {
  QString text;
  int caret = 0;

  bool operator==(const BoxText&) const = default;
};

// What the box holds after the user turned `before` into `after`. With
// `international`, a number of another country written with its "+" keeps it
// (and up to 15 digits), so it is never taken for a national number.
[[nodiscard]] BoxText phoneDigitsEdit(const PhoneCountry& country, const BoxText& before, const BoxText& after,
                                      bool international = false);

// The phone field's rules for QML, for the country of an ISO code.
class PhoneFieldLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY countryChanged)
  Q_PROPERTY(QString prefix READ prefix NOTIFY countryChanged)
  // Numbers of other countries may be written whole, with their "+".
  Q_PROPERTY(bool international MEMBER _international NOTIFY countryChanged)

 public:
  using QObject::QObject;

  [[nodiscard]] QString country() const { return _isoCode; }
  void setCountry(const QString& isoCode);
  // "+44" in front of the box.
  [[nodiscard]] QString prefix() const { return QStringLiteral("+") + _country.dialCode; }

  // {text, caret} the box keeps after an edit.
  Q_INVOKABLE QVariantMap edit(const QString& beforeText, int beforeCaret, const QString& afterText,
                               int afterCaret) const;
  Q_INVOKABLE bool isComplete(const QString& text) const { return _country.isComplete(text); }

 signals:
  void countryChanged();

 private:
  QString _isoCode;
  PhoneCountry _country = PhoneCountry::of(QString());
  bool _international = false;
};
