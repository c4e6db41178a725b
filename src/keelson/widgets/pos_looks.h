// The shared controls' rules as their QML files see them: every colour, size
// and text choice a control makes comes from here, so QML only lays out.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include "keelson/widgets/pos_button_look.h"
#include "keelson/widgets/pos_control_looks.h"

class PosLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // `fontSize` 0 means the button's own size; an unknown kind draws as primary.
  Q_INVOKABLE PosButtonLook button(const QString& kind, bool hasAction, double height, double fontSize,
                                   double padding) const;
  Q_INVOKABLE ControlColours statusChip(const QString& tone) const;
  Q_INVOKABLE ControlColours choiceChip(bool selected) const { return choiceChipColours(selected); }
  // An invalid or transparent `selectedColour` chooses in ink.
  Q_INVOKABLE ControlColours reasonChip(bool selected, bool canChoose, const QColor& selectedColour) const;
  Q_INVOKABLE QString initials(const QString& name) const { return avatarInitials(name); }
  // An invalid or transparent colour leaves the row's own colours.
  Q_INVOKABLE PosTextStyle amountLabel(bool total, const QColor& colour) const;
  Q_INVOKABLE PosTextStyle amountValue(bool total, const QColor& colour) const;
  Q_INVOKABLE double textBoxPaddingY(double height) const { return ::textBoxPaddingY(height); }
  Q_INVOKABLE double textBoxHintSize(double height) const { return ::textBoxHintSize(height); }
  Q_INVOKABLE BorderLook textBoxBorder(bool enabled, bool focused, bool error) const {
    return ::textBoxBorder(enabled, focused, error);
  }
  Q_INVOKABLE BorderLook selectBorder(bool enabled, bool open) const { return selectFieldBorder(enabled, open); }
  Q_INVOKABLE QString key(const QString& prefix, const QVariant& value) const { return repeatedKey(prefix, value); }
};
