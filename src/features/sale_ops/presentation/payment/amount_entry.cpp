/*
 * Keeps the keyed text of the amount dialog and works out the number, the display, the warning and
 * the confirm state from it. Keys go through setText(), which signals only real changes.
 * showAmountDialog opens the dialog, waits for closed() and hands back the result.
 */
#include "features/sale_ops/presentation/payment/amount_entry.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// Counts the decimal point too, and does not apply to money, whose keys go through keyMoney.
constexpr int kMostCharacters = 7;

}  // namespace

AmountEntry::AmountEntry(Options options, QObject* parent) : QObject(parent), _o(std::move(options)) {}

int AmountEntry::decimals() const {
  switch (_o.kind) {
    case AmountKind::money:
      return 2;
    case AmountKind::weight:
      return decimalsOf(_o.unit);
    default:
      return 0;
  }
}

std::optional<qint64> AmountEntry::value() const {
  // Nothing keyed is no value rather than 0, so an empty percentage cannot be confirmed although a
  // keyed 0 can.
  if (_text.isEmpty()) return std::nullopt;
  switch (_o.kind) {
    case AmountKind::money:
      return parsePence(_text);
    case AmountKind::weight:
      return parseQuantity(_o.unit, _text);
    default: {
      bool ok = false;
      const qint64 whole = _text.toLongLong(&ok);
      return ok ? std::optional<qint64>(whole) : std::nullopt;
    }
  }
}

QString AmountEntry::display() const {
  // The zeros are only a placeholder; _text stays empty beneath them.
  const QString shown = _text.isEmpty() ? (money() ? QStringLiteral("0.00") : QStringLiteral("0")) : _text;
  switch (_o.kind) {
    case AmountKind::money:
      return currencySymbol() + shown;
    case AmountKind::percent:
      return shown + QLatin1Char('%');
    case AmountKind::weight:
      return shown + QLatin1Char(' ') + unitWord(_o.unit);
    default:
      return shown;
  }
}

QString AmountEntry::warning() const {
  if (money() && value().value_or(0) > kMostMoney) {
    return QStringLiteral("The most you can key is ") + formatPence(kMostMoney) + QLatin1Char('.');
  }
  return {};
}

bool AmountEntry::canConfirm() const {
  const std::optional<qint64> v = value();
  if (!v) return false;
  switch (_o.kind) {
    case AmountKind::number:
      return *v >= 1 && *v <= 999;
    case AmountKind::money:
      return *v >= 1 && *v <= kMostMoney;
    case AmountKind::percent:
      return *v >= 0 && *v <= 100;
    case AmountKind::weight:
      // In thousandths of the unit, so the top is 9999 whole units.
      return *v >= 1 && *v <= 9999000;
  }
  return false;
}

void AmountEntry::setText(QString text) {
  if (text == _text) return;
  _text = std::move(text);
  emit changed();
}

void AmountEntry::key(const QString& key) {
  if (money()) {
    setText(keyMoney(_text, key));
    return;
  }
  const qsizetype point = _text.indexOf(QLatin1Char('.'));
  // A second point is refused, and so is any point for a kind without decimals.
  if (key == QLatin1String(".") && (point >= 0 || decimals() == 0)) return;
  // With three decimals, "1.250" has 5 - 1 - 1 = 3 digits after the point, so a further key is
  // ignored.
  if (point >= 0 && _text.size() - point - 1 >= decimals()) return;
  if (_text.size() + key.size() > kMostCharacters) return;
  setText(_text + key);
}

void AmountEntry::backspace() {
  if (money()) {
    setText(keyMoney(_text, QStringLiteral("del")));
  } else if (!_text.isEmpty()) {
    setText(_text.chopped(1));
  }
}

void AmountEntry::clear() { setText({}); }

void AmountEntry::confirm() {
  if (_closed || !canConfirm()) return;
  _closed = true;
  // Stored before closed() is sent, because the waiting showAmountDialog reads it when resumed.
  // dismiss() leaves it empty.
  _result = value();
  emit closed();
}

void AmountEntry::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<std::optional<qint64>> showAmountDialog(QQuickItem* over, AmountEntry::Options options) {
  auto* entry = new AmountEntry(std::move(options));
  QPointer<AmountEntry> alive(entry);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/payment/AmountDialog.qml"), entry, "the amount keypad");
  co_await qCoro(entry, &AmountEntry::closed);
  const std::optional<qint64> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
