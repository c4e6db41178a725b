/*
 * Turns the state of a sale into ready values for drawing: colours, borders and heights for a
 * basket line, positions for its cells, and the words around them. The functions keep nothing
 * between calls, so a row is worked out afresh from its state flags and the style passed in. In
 * orvikLineLook the order matters, since several flags can be set together and the first matching
 * branch wins. The totals texts also read the current currency, because the classic look drops its
 * symbol.
 */
#include "keelson/theme/orvik_sale_lines.h"

#include <algorithm>

#include "keelson/format/money.h"
#include "keelson/theme/key_colours.h"

namespace {
QColor rgb(QRgb value) { return QColor::fromRgba(value); }
}  // namespace

OrvikLineLook orvikLineLook(const OrvikStyle& style, const OrvikLineState& state) {
  OrvikLineLook look;
  // A voided line never waits for a price, so the waiting colours and the strike-through cannot
  // meet on one row.
  look.waiting = state.needsPrice && !state.voided;
  look.inverted = state.selected && !style.modern;
  const QColor white = Qt::white;

  // A colour given by the caller beats every state. After it comes waiting, ahead of inverted,
  // because a selected waiting line keeps its pale yellow ground, where white text would be lost.
  if (state.colour)
    look.text = *state.colour;
  else if (look.waiting)
    look.text = rgb(0xFF5A3600);
  else if (look.inverted)
    look.text = white;
  else if (state.voided)
    look.text = rgb(0xFF4A5B70);
  else
    look.text = rgb(0xFF0F1B2E);
  if (state.voided) look.strike = look.inverted ? white : rgb(0xFF8E2A1F);

  const QColor defaultNote = state.reduced ? (look.inverted ? rgb(0xFFFFD84D) : rgb(0xFF7A5200))
                                           : (look.inverted ? rgb(0xFFA7F3C0) : rgb(0xFF15803D));

  // Waiting outranks selection here too. The background has to be settled before the note, which
  // is fitted to it below.
  if (look.waiting)
    look.background = rgb(0xFFFFE08A);
  else if (state.selected)
    look.background = style.classic ? rgb(0xFF1C4FB0) : style.modern ? rgb(0xFFF4F3F0) : rgb(0xFF1F62DC);
  else if (state.reduced)
    look.background = rgb(0xFFFFF7D6);
  else if (state.promoted)
    look.background = rgb(0xFFEFF8F1);
  else if (state.odd && style.classic)
    look.background = rgb(0xFFF2F6FA);
  else
    look.background = white;
  // A caller's note colour may be meant for an inverted (dark) row, which the
  // modern look's light selected row is not: it is kept readable on the row.
  look.note = state.noteColour ? readableOn(*state.noteColour, look.background) : defaultNote;

  // As the ground of a waiting line does not change on selection, its frame shows it instead: 4
  // wide and blue when selected, 2 and amber otherwise.
  if (look.waiting) {
    look.frameWidth = state.selected ? 4 : 2;
    look.frame = state.selected ? rgb(0xFF1F62DC) : rgb(0xFFD9960F);
  } else {
    look.bottomLine = style.modern ? rgb(0xFFE4E4E1) : rgb(0xFFE6EDF3);
    if (style.modern && state.selected) {
      look.leftBar = 4;
      look.leftBarColour = rgb(0xFF0F1B2E);
    }
  }
  look.height = state.hasNote ? 68 : 50;

  look.quantity = look.text;
  if (state.overLimit) {
    look.quantityWeight = 800;
    look.quantity = look.inverted ? white : rgb(0xFF8E2A1F);
    if (look.inverted && !state.stepper) look.quantityPill = rgb(0xFF8E2A1F);
  }
  // On a line with a note the total takes the state's own note colour, not the caller's
  // noteColour.
  look.total = state.hasNote ? defaultNote : look.text;
  return look;
}

// The fixed columns and both paddings use 410, and the name gets the rest. A row of 680 gives a
// name 270 wide from 16, quantity at 286, price at 434 and total at 544, ending at 664. Below 410
// the name stays at zero and the other columns keep their widths.
OrvikCellColumns orvikCellColumns(double rowWidth) {
  OrvikCellColumns columns;
  columns.nameX = OrvikCellColumns::padding;
  columns.nameWidth = std::max(0.0, rowWidth - 2 * OrvikCellColumns::padding - OrvikCellColumns::quantityWidth -
                                        OrvikCellColumns::priceWidth - OrvikCellColumns::totalWidth);
  columns.quantityX = columns.nameX + columns.nameWidth;
  columns.priceX = columns.quantityX + OrvikCellColumns::quantityWidth;
  columns.totalX = columns.priceX + OrvikCellColumns::priceWidth;
  return columns;
}

QStringList orvikLineHeadings(const OrvikStyle& style) {
  if (style.classic)
    return {QStringLiteral("Qty"), QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Total")};
  return {QStringLiteral("QTY"), QStringLiteral("NAME"), QStringLiteral("PRICE"), QStringLiteral("TOTAL")};
}

double orvikQuantityRowLabelSize(double rowWidth) { return rowWidth >= 680 ? 18 : 14; }

QString orvikCustomerLabel(const OrvikStyle& style) {
  return style.classic ? QStringLiteral("Customer") : QStringLiteral("CUSTOMER");
}

QString orvikBarcodeLabel(const OrvikStyle& style) {
  return style.classic ? QStringLiteral("Barcode / PLU") : QStringLiteral("BARCODE / PLU");
}

QString orvikQuantityText(int quantity) {
  return quantity > 1 ? QString::number(quantity) + QStringLiteral(" \u00D7") : QString();
}

QString orvikItemCountText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

OrvikTotalsTexts orvikTotalsTexts(const OrvikStyle& style, qint64 totalPence, qint64 changePence, int itemCount,
                                  qint64 tenderedPence, std::optional<qint64> leftToPayPence) {
  OrvikTotalsTexts texts;
  texts.totalLabel = QStringLiteral("TOTAL");
  texts.total = formatPence(totalPence);
  if (style.classic) {
    const QString symbol = currency().symbol;
    // indexOf gives -1 when the formatted text lacks the symbol, and the total then stays as it
    // is. The right-hand and tendered amounts keep their symbol.
    const qsizetype at = texts.total.indexOf(symbol);
    if (!symbol.isEmpty() && at >= 0) texts.total.remove(at, symbol.size());
  }
  // Presence decides, not the amount: a value of 0 still reads LEFT TO PAY.
  if (leftToPayPence) {
    texts.rightLabel = QStringLiteral("LEFT TO PAY");
    texts.right = formatPence(*leftToPayPence);
  } else {
    texts.rightLabel = QStringLiteral("CHANGE");
    texts.right = formatPence(changePence);
    texts.change = true;
  }
  texts.items = QString::number(itemCount);
  texts.tendered = formatPence(tenderedPence);
  return texts;
}
