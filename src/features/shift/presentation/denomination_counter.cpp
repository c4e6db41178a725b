/*
 * Keeps the typed text of each denomination and derives one count from all of it. Digits,
 * backspace and clear end in edit(), which changes the selected field, rebuilds the count and then
 * emits the three signals. Taps, Tab and arrows end in select(), which moves the selection and
 * touches no amount, so it emits only fieldsChanged. The settled flag links the two paths: an edit
 * clears it, a move sets it, and an amount that does not fit its denomination is flagged in the
 * selected field only once it is set.
 */
#include "features/shift/presentation/denomination_counter.h"

#include <QVariantMap>

#include <algorithm>

#include <utility>

#include "keelson/format/money.h"

DenominationCounter::DenominationCounter(QList<qint64> denominations, QString currencyCode, QString keyPrefix,
                                         QMap<qint64, std::int64_t> initialAmounts, QObject* parent)
    : QObject(parent),
      _denominations(std::move(denominations)),
      _currencyCode(std::move(currencyCode)),
      _keyPrefix(std::move(keyPrefix)) {
  for (auto it = initialAmounts.cbegin(); it != initialAmounts.cend(); ++it) {
    // An initial amount for a denomination outside the list is dropped, since no field could show
    // or change it.
    if (!_denominations.contains(it.key())) continue;
    const QString text = startingAmountText(it.value());
    if (!text.isEmpty()) _amounts.insert(it.key(), text);
  }
  // No signal announces this first count, so the owner has to read it through count().
  _count = CountedCash::of(_denominations, _amounts);
}

QString DenominationCounter::totalText() const { return formatPence(_count.totalPence); }

bool DenominationCounter::showsProblem(qint64 denomination) const {
  const QString text = _amounts.value(denomination);
  if (text.isEmpty() || fitsDenomination(text, denomination)) return false;
  // QList::value gives 0 for an index out of range, so this lookup holds up on an empty list too.
  const bool beingKeyed = !_settled && _denominations.value(_selected) == denomination;
  return !beingKeyed;
}

QVariantList DenominationCounter::group(bool notes) const {
  QVariantList fields;
  // The index counts through the whole list, not the group, because select() and _selected use
  // that same numbering for notes and coins.
  for (int index = 0; index < _denominations.size(); ++index) {
    const qint64 pence = _denominations.at(index);
    if (isNote(_currencyCode, pence) != notes) continue;
    const QString text = _amounts.value(pence);
    const bool problem = showsProblem(pence);
    const qint64 amount = parsePence(text).value_or(0);
    // Pieces show only for an exact multiple: 1500 pence in the 500 field gives "× 3", while 1250
    // leaves 250 over and gives none.
    const bool whole = !text.isEmpty() && amount > 0 && amount % pence == 0;
    const QString number = QString::number(pence);
    fields.append(QVariantMap{
        {QStringLiteral("index"), index},
        {QStringLiteral("pence"), static_cast<double>(pence)},
        {QStringLiteral("label"), denominationLabel(pence)},
        {QStringLiteral("key"), _keyPrefix + QLatin1Char('-') + number},
        {QStringLiteral("countKey"), _keyPrefix + QStringLiteral("-count-") + number},
        {QStringLiteral("problemKey"), _keyPrefix + QStringLiteral("-problem-") + number},
        {QStringLiteral("amount"), text.isEmpty() ? QString() : currencySymbol() + text},
        {QStringLiteral("pieces"),
         !problem && whole ? QStringLiteral("× ") + QString::number(amount / pence) : QString()},
        {QStringLiteral("problem"), problem},
        {QStringLiteral("selected"), index == _selected},
    });
  }
  return fields;
}

void DenominationCounter::edit(const QString& keyName) {
  if (_denominations.isEmpty()) return;
  const qint64 denomination = _denominations.at(_selected);
  const QString before = _amounts.value(denomination);
  // Deleting from an empty field returns before _settled is cleared, so nothing changes and no
  // signal goes out.
  if ((keyName == QLatin1String("del") || keyName == QLatin1String("clear")) && before.isEmpty()) return;
  const QString after = keyMoney(before, keyName);
  if (after.isEmpty()) {
    // An empty text is removed rather than stored, so _amounts holds only fields with something
    // keyed.
    _amounts.remove(denomination);
  } else {
    _amounts.insert(denomination, after);
  }
  _settled = false;
  // The count is rebuilt before the signals, so a slot that reads it back sees the new total.
  _count = CountedCash::of(_denominations, _amounts);
  emit fieldsChanged();
  emit countChanged();
  emit counted(_count);
}

void DenominationCounter::key(const QString& digits) {
  if (digits.isEmpty()) return;
  // One character that is not a digit rejects the whole string, which also keeps "del" and "clear"
  // from reaching edit() this way.
  for (const QChar c : digits) {
    if (!c.isDigit()) return;
  }
  edit(digits);
}

void DenominationCounter::backspace() { edit(QStringLiteral("del")); }

void DenominationCounter::clear() { edit(QStringLiteral("clear")); }

void DenominationCounter::settle() {
  if (_settled) return;
  _settled = true;
  emit fieldsChanged();
}

void DenominationCounter::select(int index) {
  if (index < 0 || index >= _denominations.size()) return;
  // Selecting the same field again still counts as a change while it is being keyed, because
  // settling it can bring up its problem.
  const bool changed = !_settled || index != _selected;
  _settled = true;
  _selected = index;
  if (changed) emit fieldsChanged();
}

// With 8 fields, a step on from index 7 gives 8 and is clamped to 7; select() still runs, so the
// last field settles.
void DenominationCounter::move(int by) { select(std::clamp(_selected + by, 0, int(_denominations.size()) - 1)); }

void DenominationCounter::next() { move(1); }

void DenominationCounter::previous() { move(-1); }

bool DenominationCounter::keyPressed(int key, int modifiers, const QString& text) {
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  switch (key) {
    case Qt::Key_Backtab:
      previous();
      return true;
    case Qt::Key_Tab:
      shift ? previous() : next();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
      next();
      return true;
    case Qt::Key_Left:
      previous();
      return true;
    case Qt::Key_Backspace:
      backspace();
      return true;
    default:
      break;
  }
  if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
    // The parameter named key hides the method, hence the explicit this.
    this->key(text);
    return true;
  }
  return false;
}
