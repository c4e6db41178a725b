/*
 * Builds the picker's tiles from the shop's reason lists and carries the chosen one back to the
 * coroutine that opened the dialog. The rows are not stored: each read, and each tap, works them
 * out again from the lists, so a row number refers to the lists as they are at that moment. Each
 * ending passes through finish, which keeps the answer before it signals closed, and
 * showCashReasonDialog reads it from there.
 */
#include "features/shift/presentation/cash_reason_picker.h"

#include <QQuickItem>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

QString CashReasonAnswer::key() const {
  return QStringLiteral("cash-pick-") + reasonId.value_or(categoryId.value_or(QStringLiteral("supplier")));
}

QList<CashReasonAnswer> cashReasonRows(const QList<CashReason>& reasons, const QList<TillSupplier>& suppliers,
                                       bool paidOut) {
  QList<CashReasonAnswer> rows;
  // Starting as taken switches the supplier row off, so on a paid in, or with no suppliers, a
  // "Supplier payment" reason stays an ordinary row with its id. The flag also limits it to one:
  // of "Supplier payment" followed by "Supplier paid out", the second keeps its own id.
  bool supplierRowTaken = !paidOut || suppliers.isEmpty();
  for (const CashReason& reason : reasons) {
    const QString name = reason.name.trimmed().toLower();
    if (!supplierRowTaken &&
        (name == QLatin1String("supplier paid out") || name == QLatin1String("supplier payment"))) {
      supplierRowTaken = true;
      rows.append({std::nullopt, reason.name, std::nullopt, true});
      continue;
    }
    rows.append({std::nullopt, reason.name, reason.id, false});
  }
  return rows;
}

CashReasonPicker::CashReasonPicker(std::int64_t amountPence, CashMovementType type, ShiftReasonLists& lists,
                                   QObject* parent)
    : QObject(parent), _amountPence(amountPence), _type(type), _lists(lists) {
  connect(_lists.paidInReasons(), &ReasonList::listChanged, this, &CashReasonPicker::rowsChanged);
  connect(_lists.paidOutReasons(), &ReasonList::listChanged, this, &CashReasonPicker::rowsChanged);
  connect(&_lists, &ShiftReasonLists::suppliersChanged, this, &CashReasonPicker::rowsChanged);
}

QString CashReasonPicker::title() const { return labelOf(_type); }

QString CashReasonPicker::amountText() const { return formatPence(_amountPence); }

QList<CashReasonAnswer> CashReasonPicker::rows() const {
  const ReasonList* list = paidOut() ? _lists.paidOutReasons() : _lists.paidInReasons();
  // A list still loading looks the same as an empty one here, which is why closesEmpty checks
  // loaded as well.
  if (!list->loaded()) return {};
  const QList<TillSupplier> suppliers =
      paidOut() ? _lists.suppliers().value_or(QList<TillSupplier>()) : QList<TillSupplier>();
  return cashReasonRows(list->reasons(), suppliers, paidOut());
}

QVariantList CashReasonPicker::rowItems() const {
  QVariantList items;
  for (const CashReasonAnswer& row : rows()) {
    items.append(QVariantMap{{QStringLiteral("key"), row.key()}, {QStringLiteral("name"), row.name}});
  }
  return items;
}

bool CashReasonPicker::closesEmpty() const {
  const ReasonList* list = paidOut() ? _lists.paidOutReasons() : _lists.paidInReasons();
  return list->loaded() && rows().isEmpty();
}

void CashReasonPicker::pick(int row) {
  const QList<CashReasonAnswer> all = rows();
  // The lists may have changed since the tile was drawn, so a row number that no longer exists is
  // ignored.
  if (row < 0 || row >= all.size()) return;
  finish(all.at(row));
}

void CashReasonPicker::dismiss() { finish(std::nullopt); }

void CashReasonPicker::shown() {
  // An empty answer, not none: the caller can tell a shop without reasons from a dismissed picker.
  if (closesEmpty()) finish(CashReasonAnswer{});
}

void CashReasonPicker::finish(std::optional<CashReasonAnswer> answer) {
  if (_closed) return;
  _closed = true;
  _answer = std::move(answer);
  emit closed();
}

QCoro::Task<std::optional<CashReasonAnswer>> showCashReasonDialog(QQuickItem* over, ShiftReasonLists& lists,
                                                                  std::int64_t amountPence, CashMovementType type) {
  auto* picker = new CashReasonPicker(amountPence, type, lists);
  QPointer<CashReasonPicker> alive(picker);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QString::fromUtf8("Vantrel/Shift/presentation/CashReasonDialog.qml"), picker, "the cash reason picker");
  // If shown answered while the dialog was opening, closed has already been emitted and waiting
  // for it now would never end.
  if (!alive->isClosed()) co_await qCoro(picker, &CashReasonPicker::closed);
  std::optional<CashReasonAnswer> answer = alive ? alive->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return answer;
}
