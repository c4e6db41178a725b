// How a till button looks in the standard look: its colours by kind (or the
// disabled colours when it has no action), and the compact rules that shrink
// its padding, icon and words when it is 40 px high or less.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

#include "keelson/theme/pos_text.h"

enum class PosButtonKind { primary, cash, success, outline, voucher, danger, destructive, refund, info };

QString toString(PosButtonKind kind);
std::optional<PosButtonKind> posButtonKindFromString(const QString& text);

struct PosButtonLook {
  Q_GADGET
  QML_VALUE_TYPE(posButtonLook)
  Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
  Q_PROPERTY(QColor words MEMBER words CONSTANT)
  Q_PROPERTY(QColor border MEMBER border CONSTANT)
  Q_PROPERTY(bool compact MEMBER compact CONSTANT)
  Q_PROPERTY(double paddingX MEMBER paddingX CONSTANT)
  Q_PROPERTY(double iconSize MEMBER iconSize CONSTANT)
  Q_PROPERTY(double gap MEMBER gap CONSTANT)
  Q_PROPERTY(double radius MEMBER radius CONSTANT)
  Q_PROPERTY(PosTextStyle label MEMBER label CONSTANT)

 public:
  QColor fill, words, border;
  bool compact = false;
  double paddingX = 18;
  double iconSize = 22;
  double gap = 10;
  double radius = 12;
  PosTextStyle label;
  bool operator==(const PosButtonLook&) const = default;
};

inline constexpr double kPosButtonHeight = 56;

// `hasAction` false draws the disabled colours whatever the kind.
PosButtonLook posButtonLook(PosButtonKind kind, bool hasAction, double height = kPosButtonHeight,
                            std::optional<double> fontSize = {}, double padding = 18);
