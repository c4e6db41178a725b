// The check dialogs' own look: their four colours (main text, title, quiet
// words, lines) in the plain palette or, under an orvik look, the classic
// navy one; their text style in the figures face; and the faces of their big
// footer keys in each tone and each till look.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "keelson/theme/orvik_style.h"
#include "keelson/theme/pos_text.h"

struct PcPalette {
  Q_GADGET
  QML_VALUE_TYPE(pcPalette)
  Q_PROPERTY(QColor text MEMBER text CONSTANT)
  Q_PROPERTY(QColor title MEMBER title CONSTANT)
  Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
  Q_PROPERTY(QColor border MEMBER border CONSTANT)
  Q_PROPERTY(bool classic MEMBER classic CONSTANT)

 public:
  QColor text;
  QColor title;
  QColor muted;
  QColor border;
  bool classic = false;

  bool operator==(const PcPalette&) const = default;
};

// The plain palette without an orvik look, the classic one under any.
PcPalette pcPalette(const std::optional<OrvikStyle>& style);
// The figures face at `size`, bold unless told, in the palette's main text
// colour unless told; a line height in pixels becomes a multiple of the size.
PosTextStyle pcText(const PcPalette& palette, double size, int weight = 700,
                    std::optional<QColor> colour = std::nullopt, std::optional<double> lineHeightPixels = std::nullopt);

// The tone of a check dialog's footer key.
enum class PcTone { close, check, confirm, number, clear };

QString nameOf(PcTone tone);
std::optional<PcTone> pcToneNamed(const QString& name);

struct PcKeyFace {
  Q_GADGET
  QML_VALUE_TYPE(pcKeyFace)
  Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
  Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
  Q_PROPERTY(QColor edge MEMBER edge CONSTANT)
  Q_PROPERTY(QColor shade MEMBER shade CONSTANT)
  Q_PROPERTY(double raise MEMBER raise CONSTANT)
  Q_PROPERTY(double radius MEMBER radius CONSTANT)
  Q_PROPERTY(QString orvikKind MEMBER orvikKind CONSTANT)

 public:
  QColor fill;
  QColor ink;
  // A thin outline, transparent for none.
  QColor edge{Qt::transparent};
  // The darker shade showing below a raised face.
  QColor shade{Qt::transparent};
  // How far the shade shows below the face; 0 for a flat key.
  double raise = 0;
  double radius = 12;
  // In the modern orvik look the key is an orvik key of this kind; empty
  // in the other looks.
  QString orvikKind;

  bool operator==(const PcKeyFace&) const = default;
};

PcKeyFace pcKeyFace(PcTone tone, const std::optional<OrvikStyle>& style);

// The look as QML reads it: `PcLook.of(OrvikScope.of)`, `PcLook.text(...)`,
// `PcLook.keyFace(tone, OrvikScope.of)`. Styles are an orvikStyle or undefined.
class PcLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE PcPalette of(const QVariant& style) const;
  // `colour` is a colour or undefined; a line height of 0 leaves it unset.
  Q_INVOKABLE PosTextStyle text(const QVariant& style, double size, int weight = 700, const QVariant& colour = {},
                                double lineHeightPixels = 0) const;
  // An unknown tone draws as `check`.
  Q_INVOKABLE PcKeyFace keyFace(const QString& tone, const QVariant& style) const;
};
