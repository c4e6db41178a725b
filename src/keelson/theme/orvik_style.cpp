/*
 * Supplies the fixed attributes of the three orvik looks: text styles, key corners, card, sale
 * ground and field frame. A layout's look becomes an OrvikStyle through forLook, and the other
 * functions branch on its two flags, with plain as the case where neither is set. Only the classic
 * text styles depend on the machine: they go through pick, which matches a list of wanted faces
 * against the installed ones.
 */
#include "keelson/theme/orvik_style.h"

#include <QFontDatabase>
#include <QHash>

#include "keelson/theme/pos_fonts.h"

namespace {
const QColor kNavy(0x0F, 0x1B, 0x2E);

// Installed faces that stand in for the Windows faces of the classic look:
// metric-compatible ones first, then faces of the same build.
const QHash<QString, QStringList>& standIns() {
  // Built on the first call, so it does not depend on the order in which globals are initialised.
  // Keys are matched with exact case, so a face has to be asked for as it is spelled here.
  static const QHash<QString, QStringList> table{
      {QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
      {QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
      {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
      {QStringLiteral("Arial Black"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
  };
  return table;
}

// The installed faces are asked for on every call, and Qt's font database needs a QGuiApplication
// to exist by then.
QString pick(const QStringList& wanted) { return nearestFace(wanted, installedFaces()); }
}  // namespace

std::optional<OrvikStyle> OrvikStyle::forLook(LayoutLook look) {
  switch (look) {
    case LayoutLook::standard:
      return std::nullopt;
    case LayoutLook::orvik:
      return OrvikStyle{};
    case LayoutLook::orvikClassic:
      return OrvikStyle{true, false};
    case LayoutLook::orvikModern:
      return OrvikStyle{false, true};
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new look is not handled.
  return std::nullopt;
}

PosTextStyle OrvikStyle::ui(double size, std::optional<QColor> colour, int weight) const {
  PosTextStyle style;
  style.family =
      classic ? pick({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Arial"), kInterfaceFamily})
              : kInterfaceFamily;
  style.size = size;
  style.weight = weight;
  style.height = 1.1;
  style.color = colour;
  return style;
}

PosTextStyle OrvikStyle::big(double size, std::optional<QColor> colour) const {
  PosTextStyle style;
  if (classic) {
    style.family = pick({QStringLiteral("Arial Black"), QStringLiteral("Arial"), kInterfaceFamily});
    style.weight = 900;
  } else {
    style.family = kTabularFamily;
    style.weight = 700;
  }
  style.size = size;
  style.height = 1.0;
  style.tabularFigures = true;
  style.color = colour;
  return style;
}

double OrvikStyle::keyRadius() const { return classic ? 4 : modern ? 12 : 14; }

OrvikBox orvikCard(const OrvikStyle& style) {
  OrvikBox card;
  // Fills and stops go in pairs, so the single flat colour has one stop. Classic leaves the radius
  // at 0 for square corners, and plain has a soft shadow in place of a border.
  card.fills = {Qt::white};
  card.stops = {0};
  if (style.classic) {
    card.border = QColor(0x7B, 0x93, 0xAD);
    card.borderWidth = 2;
  } else if (style.modern) {
    card.radius = 14;
    card.border = QColor(0xE4, 0xE4, 0xE1);
    card.borderWidth = 1;
  } else {
    card.radius = 16;
    card.shadows = {{QColor::fromRgba(0x1A143C6E), QPointF(0, 6), 18}};
  }
  return card;
}

OrvikGradient orvikSaleGround(const OrvikStyle& style) {
  if (style.classic)
    return {{QColor(0xA9, 0xD6, 0xF6), QColor(0x8C, 0xC4, 0xEE), QColor(0xB6, 0xDC, 0xF6), QColor(0x93, 0xC8, 0xEF),
             QColor(0xA4, 0xD1, 0xF3)},
            QPointF(-0.3, -1),
            QPointF(0.3, 1)};
  // The same colour at both ends gives a flat ground while callers still receive a gradient.
  if (style.modern) return {{QColor(0xEC, 0xEA, 0xE6), QColor(0xEC, 0xEA, 0xE6)}, QPointF(0, -1), QPointF(0, 1)};
  return {{QColor(0xD3, 0xEB, 0xFC), QColor(0xB4, 0xDB, 0xF7), QColor(0xA3, 0xD1, 0xF4)},
          QPointF(-0.4, -1),
          QPointF(0.4, 1)};
}

OrvikFieldFrame orvikFieldDecoration(const OrvikStyle& style) {
  // The values follow the field order of OrvikFieldFrame: radius, idle width and colour, focused
  // width and colour, fill.
  if (style.modern) return {10, 1, QColor(0xDE, 0xDB, 0xD6), 2, kNavy, Qt::white};
  return {style.classic ? 0.0 : 10.0, 1.5, QColor(0x9F, 0xB6, 0xCC), 2, QColor(0x1F, 0x62, 0xDC), Qt::white};
}

QString nearestFace(const QStringList& wanted, const QStringList& installed) {
  if (wanted.isEmpty()) return {};
  const auto has = [&installed](const QString& face) { return installed.contains(face, Qt::CaseInsensitive); };
  // The last wanted face is the till's own: it is taken only when neither a
  // wanted face nor a stand-in for one is installed.
  const QStringList asked = wanted.first(wanted.size() - 1);
  for (const QString& face : asked)
    if (has(face)) return face;
  for (const QString& face : asked)
    for (const QString& standIn : standIns().value(face))
      if (has(standIn)) return standIn;
  // Returned without checking that it is installed, so the list must end with a face that can be
  // relied on.
  return wanted.last();
}

QStringList installedFaces() { return QFontDatabase::families(); }
