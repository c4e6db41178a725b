/*
 * Lays out cash slips and wastage slips as receipt lines for a given paper width. Both build on
 * Slip, which collects lines in the order of the calls and gives them the same head, time and till
 * lines, and both end by taking the lines out of it. Longer text is wrapped or shortened to the
 * paper, while amounts are set to the right by padding counted in characters.
 */
#include "keelson/receipt/cash_slip.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/receipt_renderer.h"

namespace {

// Pads with a zero to two digits: 7 gives "07" and 12 stays "12".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); }

// Gathers the lines of one slip. take() moves them out, so it must be the last call.
class Slip {
 public:
  explicit Slip(int paperColumns) : _columns(paperColumns) {}

  // Outside text wrapped to the paper, each piece a line.
  void wrapped(const QString& text, const ReceiptTextOptions& options = {}) {
    // printSafe runs before the wrapping, so the width is measured on the text that will print.
    // The type size matters too, as it changes how many columns there are.
    for (const QString& piece : wrapText(printSafe(text), columnsFor(options.size, _columns))) {
      _lines.append(ReceiptLine(piece, options));
    }
  }
  // Adds the text as it stands, neither wrapped nor passed through printSafe, so the caller must
  // fit it to the paper.
  void line(const QString& text, const ReceiptTextOptions& options = {}) { _lines.append(ReceiptLine(text, options)); }
  void rule() { line(QString(_columns, u'-')); }

  // Shop name, address, rule, title, copy mark and number: the same head on
  // every slip, each line fitted to the paper.
  void head(const ReceiptShop& shop, const QString& title, bool copy, const QString& number) {
    wrapped(shop.name, {.bold = true, .center = true});
    if (!shop.address.trimmed().isEmpty()) {
      // Joins the address lines with commas and drops empty ones: "a\r\n  b\n" becomes "a, b".
      wrapped(shop.address.split(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), Qt::SkipEmptyParts)
                  .join(QStringLiteral(", ")),
              {.center = true});
    }
    rule();
    wrapped(title.toUpper(), {.bold = true, .center = true});
    if (copy) line(QStringLiteral("*** COPY ***"), {.bold = true, .center = true});
    if (!number.isEmpty()) wrapped(QStringLiteral("No. ") + number);
  }

  void whenAndWhere(Instant at, int tillNumber, const std::optional<QString>& cashier) {
    // Date and time both come from this one converted value, so they agree around midnight.
    const ShopDateTime shop = shopTime(at);
    const QDate date = shop.date();
    const QTime time = shop.toQDateTime().time();
    line(two(date.day()) + u'/' + two(date.month()) + u'/' + QString::number(date.year()) + u' ' + two(time.hour()) +
         u':' + two(time.minute()));
    wrapped(QStringLiteral("Till ") + QString::number(tillNumber) +
            (cashier ? QStringLiteral(" · ") + *cashier : QString()));
  }

  [[nodiscard]] int columns() const { return _columns; }
  ReceiptLines take() { return std::move(_lines); }

 private:
  int _columns;
  ReceiptLines _lines;
};

// An unknown amount prints as "N/A", which keeps it apart from a real zero. The currency symbol is
// removed to save room in the eight-character columns.
QString slipAmount(const std::optional<qint64>& pence) {
  if (!pence) return QStringLiteral("N/A");
  return formatPence(*pence).remove(currency().symbol);
}

// Quantities are in thousandths: 2000 gives "2" and 1500 gives "1.500".
QString quantityOf(qint64 milli) {
  if (milli % 1000 == 0) return QString::number(milli / 1000);
  return QString::number(double(milli) / 1000.0, 'f', 3);
}

}  // namespace

QString fitSlipText(const QString& text, int n) {
  if (text.size() <= n) return text;
  if (n <= 1) return text.left(std::max(n, 0));
  // The "…" takes one of the n characters. With n = 10 the start gets 5 and the end 4; with n = 7
  // each gets 3.
  const int head = n / 2;
  return text.left(head) + QStringLiteral("…") + text.right(n - 1 - head);
}

// "Float · Can number 12 · Spare" gives the can number "12" and the rest "Float · Spare". If
// several parts name a can, the last one wins. "Can number" with nothing after it does not match
// and stays in the rest.
CanNumberSplit splitCanNumber(const std::optional<QString>& note) {
  if (!note || note->trimmed().isEmpty()) return {};
  static const QRegularExpression can(QStringLiteral("^Can number\\s+(.+)$"));
  CanNumberSplit split;
  QStringList rest;
  for (const QString& part : note->split(QStringLiteral(" · "))) {
    const QString trimmed = part.trimmed();
    if (const QRegularExpressionMatch match = can.match(trimmed); match.hasMatch()) {
      split.canNumber = match.captured(1).trimmed();
    } else if (!trimmed.isEmpty()) {
      rest.append(trimmed);
    }
  }
  if (!rest.isEmpty()) split.rest = rest.join(QStringLiteral(" · "));
  return split;
}

ReceiptLines cashSlip(qint64 amountPence, const std::optional<QString>& approvedBy, Instant at,
                      const std::optional<QString>& cashier, int paperColumns, bool copy,
                      const std::optional<QString>& number, const std::optional<QString>& note, const ReceiptShop& shop,
                      int tillNumber, const QString& title) {
  Slip slip(paperColumns);
  slip.head(shop, title, copy, number.value_or(QString()));
  slip.whenAndWhere(at, tillNumber, cashier);
  slip.rule();
  const CanNumberSplit split = splitCanNumber(note);
  if (split.canNumber) {
    slip.line(QStringLiteral("Can number"));
    const QString can = printSafe(*split.canNumber);
    slip.line(middleCut(can, columnsFor(ReceiptSize::large, paperColumns)), {.bold = true, .size = ReceiptSize::large});
  }
  if (split.rest) slip.wrapped(QStringLiteral("Reason: ") + *split.rest);
  if (approvedBy) slip.wrapped(QStringLiteral("Approved by: ") + *approvedBy);
  const QString amount = formatPence(amountPence);
  // The layout hangs on this exact title, so a reworded label would print the amount in normal
  // type.
  if (title == QStringLiteral("Safe drop")) {
    // Large type: the amount is what the person at the safe checks first.
    const int half = paperColumns / 2;
    // Large type is given half the columns. On 32 columns half is 16, so a 7-character amount
    // leaves 9 for the label. The clamp needs half to be at least 6, which means paper of 12
    // columns or more.
    const int label = std::clamp(half - int(amount.size()), 6, half);
    slip.line(QStringLiteral("Amount").leftJustified(label) + amount, {.bold = true, .size = ReceiptSize::large});
  } else {
    slip.line(QStringLiteral("Amount").leftJustified(paperColumns - int(amount.size())) + amount, {.bold = true});
  }
  return slip.take();
}

ReceiptLines wastageSlip(const std::optional<QString>& approvedBy, Instant at, const std::optional<QString>& cashier,
                         int paperColumns, int tillNumber, const QList<WastageSlipLine>& lines, qint64 sequence,
                         const ReceiptShop& shop, bool showCost, const std::optional<QString>& number, bool copy) {
  const bool anySelling = std::any_of(lines.begin(), lines.end(),
                                      [](const WastageSlipLine& line) { return line.sellingPence.has_value(); });
  const bool anyCost =
      std::any_of(lines.begin(), lines.end(), [](const WastageSlipLine& line) { return line.costPence.has_value(); });
  // Known costs alone don't bring up the value columns unless showCost is set. Once there are
  // values, selling prices always print, as "N/A" where unknown.
  const bool values = anySelling || (showCost && anyCost);
  const bool costs = values && showCost;
  const int valueColumns = !values ? 0 : costs ? 2 : 1;
  // Quantity takes 6 columns and each value 8. With both values, 42 columns leave 20 for the name;
  // 32 leave only 10, so the slip is stacked and the name gets 26. With one value, 32 columns
  // leave 18 and the columns stay.
  int nameWidth = paperColumns - 6 - 8 * valueColumns;
  // Too narrow a name column: each item's values go on a line of their own.
  const bool stacked = values && nameWidth < 16;
  if (stacked) nameWidth = paperColumns - 6;

  Slip slip(paperColumns);
  // A missing or empty slip number falls back to the sequence number.
  slip.head(shop, QStringLiteral("Wastage"), copy, number && !number->isEmpty() ? *number : QString::number(sequence));
  slip.whenAndWhere(at, tillNumber, cashier);
  if (approvedBy) slip.wrapped(QStringLiteral("Approved by: ") + *approvedBy);
  slip.rule();

  const bool columnForm = values && !stacked;
  if (columnForm) {
    slip.line(QStringLiteral("Qty").leftJustified(6) + QStringLiteral("Item").leftJustified(nameWidth) +
              (costs ? QStringLiteral("Cost").rightJustified(8) : QString()) +
              QStringLiteral("Sell").rightJustified(8));
  } else {
    slip.line(QStringLiteral("Qty").leftJustified(6) + QStringLiteral("Item"));
  }
  for (const WastageSlipLine& item : lines) {
    QString first = quantityOf(item.milli).leftJustified(6) + fitSlipText(printSafe(item.name), nameWidth);
    if (columnForm) {
      // The name is padded to its full width so the amounts line up under their headings.
      first = first.leftJustified(6 + nameWidth) + (costs ? slipAmount(item.costPence).rightJustified(8) : QString()) +
              slipAmount(item.sellingPence).rightJustified(8);
    }
    slip.line(first);
    // Added even without a reason, as a line of spaces, so each item keeps the same number of
    // lines.
    slip.line(QString(6, u' ') + fitSlipText(printSafe(item.reason.value_or(QString())), paperColumns - 6));
    if (stacked) {
      const QString both =
          (costs ? QStringLiteral("Cost ") + slipAmount(item.costPence) + QStringLiteral("  ") : QString()) +
          QStringLiteral("Sell ") + slipAmount(item.sellingPence);
      slip.line(both.rightJustified(paperColumns));
    }
  }
  slip.rule();
  const auto total = [&](const QString& label, const QString& value) {
    slip.line(label.leftJustified(paperColumns - int(value.size())) + value, {.bold = true});
  };
  // Counts the slip's lines, not the quantities on them.
  total(QStringLiteral("Products"), QString::number(lines.size()));
  if (values) {
    // Unknown values are skipped: 120, none and 80 give 200. The sum stays empty, and prints
    // "N/A", only when no line has a value.
    const auto sum = [&](auto field) -> std::optional<qint64> {
      std::optional<qint64> summed;
      for (const WastageSlipLine& item : lines) {
        if (const std::optional<qint64> value = item.*field) summed = summed.value_or(0) + *value;
      }
      return summed;
    };
    if (costs) total(QStringLiteral("Total cost"), slipAmount(sum(&WastageSlipLine::costPence)));
    total(QStringLiteral("Total selling value"), slipAmount(sum(&WastageSlipLine::sellingPence)));
  }
  return slip.take();
}
