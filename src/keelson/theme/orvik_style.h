// The orvik looks of the till screen (plain, classic and modern): the value
// that says which one is in force, and the fixed attributes each draws with:
// its text faces, key corners, card, sale screen ground and text field frame.
// The orvik looks always draw with the light values of the palette.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/pos_template/pos_template.h"
#include "keelson/theme/pos_text.h"

// Which orvik look is in force. Never both flags at once; neither is the
// plain look. "No orvik look" (the standard look) is the absence of a style.
struct OrvikStyle {
  Q_GADGET
  QML_VALUE_TYPE(orvikStyle)
  Q_PROPERTY(bool classic MEMBER classic CONSTANT)
  Q_PROPERTY(bool modern MEMBER modern CONSTANT)
  Q_PROPERTY(bool plain READ plain CONSTANT)
  Q_PROPERTY(double keyRadius READ keyRadius CONSTANT)

 public:
  bool classic = false;
  bool modern = false;

  [[nodiscard]] bool plain() const { return !classic && !modern; }
  // The style of a layout's look; the standard look has none.
  [[nodiscard]] static std::optional<OrvikStyle> forLook(LayoutLook look);

  // Interface text at a size, line height 1.1. Without a colour the text
  // takes the colour around it (a key's ink).
  [[nodiscard]] PosTextStyle ui(double size, std::optional<QColor> colour = QColor(0xFF0F1B2E), int weight = 700) const;
  // Figures: heavy, tabular, line height 1.
  [[nodiscard]] PosTextStyle big(double size, std::optional<QColor> colour = QColor(0xFF0F1B2E)) const;
  [[nodiscard]] double keyRadius() const;

  bool operator==(const OrvikStyle&) const = default;
};

struct OrvikShadow {
  Q_GADGET
  QML_VALUE_TYPE(orvikShadow)
  Q_PROPERTY(QColor colour MEMBER colour CONSTANT)
  Q_PROPERTY(double dx READ dx CONSTANT)
  Q_PROPERTY(double dy READ dy CONSTANT)
  Q_PROPERTY(double blur MEMBER blur CONSTANT)

 public:
  QColor colour;
  QPointF offset;
  double blur = 0;

  [[nodiscard]] double dx() const { return offset.x(); }
  [[nodiscard]] double dy() const { return offset.y(); }
  bool operator==(const OrvikShadow&) const = default;
};

// A filled, framed box: the look's card, and the body of its keys.
struct OrvikBox {
  Q_GADGET
  QML_VALUE_TYPE(orvikBox)
  Q_PROPERTY(QList<QColor> fills MEMBER fills CONSTANT)
  Q_PROPERTY(QList<double> stops MEMBER stops CONSTANT)
  Q_PROPERTY(QColor border MEMBER border CONSTANT)
  Q_PROPERTY(double borderWidth MEMBER borderWidth CONSTANT)
  Q_PROPERTY(double radius MEMBER radius CONSTANT)
  Q_PROPERTY(QList<OrvikShadow> shadows MEMBER shadows CONSTANT)

 public:
  // Top to bottom; one colour is a flat fill.
  QList<QColor> fills;
  // Where each fill stands, 0 (top) to 1 (bottom).
  QList<double> stops;
  QColor border;
  double borderWidth = 0;
  double radius = 0;
  QList<OrvikShadow> shadows;

  bool operator==(const OrvikBox&) const = default;
};

// A gradient across a box; begin and end are alignments, (-1, -1) the top
// left corner and (1, 1) the bottom right one, and the colours spread evenly.
struct OrvikGradient {
  Q_GADGET
  QML_VALUE_TYPE(orvikGradient)
  Q_PROPERTY(QList<QColor> colours MEMBER colours CONSTANT)
  Q_PROPERTY(QPointF begin MEMBER begin CONSTANT)
  Q_PROPERTY(QPointF end MEMBER end CONSTANT)

 public:
  QList<QColor> colours;
  QPointF begin;
  QPointF end;

  bool operator==(const OrvikGradient&) const = default;
};

// The frame of the product box and other text fields: white, dense, and an
// outline that thickens and darkens while the field has focus.
struct OrvikFieldFrame {
  Q_GADGET
  QML_VALUE_TYPE(orvikFieldFrame)
  Q_PROPERTY(double radius MEMBER radius CONSTANT)
  Q_PROPERTY(double idleWidth MEMBER idleWidth CONSTANT)
  Q_PROPERTY(QColor idleColour MEMBER idleColour CONSTANT)
  Q_PROPERTY(double focusedWidth MEMBER focusedWidth CONSTANT)
  Q_PROPERTY(QColor focusedColour MEMBER focusedColour CONSTANT)
  Q_PROPERTY(QColor fill MEMBER fill CONSTANT)

 public:
  double radius = 0;
  double idleWidth = 0;
  QColor idleColour;
  double focusedWidth = 0;
  QColor focusedColour;
  QColor fill = Qt::white;

  bool operator==(const OrvikFieldFrame&) const = default;
};

[[nodiscard]] OrvikBox orvikCard(const OrvikStyle& style);
[[nodiscard]] OrvikGradient orvikSaleGround(const OrvikStyle& style);
[[nodiscard]] OrvikFieldFrame orvikFieldDecoration(const OrvikStyle& style);
// The ground of the full-screen cash dialogs, the same in every look.
inline const QColor kOrvikGround{0xEC, 0xEA, 0xE6};

// The first of the wanted faces that is installed. The classic look asks for
// Windows faces by name; where a machine lacks them all, the nearest installed
// face stands in (a metric-compatible one where there is one), and failing
// that the last wanted face, which the till always ships.
[[nodiscard]] QString nearestFace(const QStringList& wanted, const QStringList& installed);
// The faces installed on this machine, as the text engine lists them.
[[nodiscard]] QStringList installedFaces();
