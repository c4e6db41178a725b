/*
 * Turns repository watches into live lists for the dialogs to read. Each watch callback replaces
 * the stored value whole and then emits the matching signal, so a listener reads the new value.
 * The watch handles are kept in members for as long as the lists live.
 */
#include "features/shift/presentation/reason_lists.h"

#include <QVariantMap>

#include "keelson/platform/value_notifier.h"

ReasonList::ReasonList(const Watcher& watch, const QString& phrase, QObject* parent) : QObject(parent) {
  _watch = watch(
      [this](const QList<CashReason>& reasons) {
        _reasons = reasons;
        _loaded = true;
        emit listChanged();
      },
      reported(phrase));
}

QVariantList ReasonList::chips() const {
  QVariantList chips;
  for (const CashReason& reason : _reasons) {
    chips.append(QVariantMap{{QStringLiteral("value"), reason.id}, {QStringLiteral("label"), reason.name}});
  }
  return chips;
}

ShiftReasonLists::ShiftReasonLists(ShiftRepository& shifts, QObject* parent) : QObject(parent) {
  // The watcher is called only inside the ReasonList constructor, which does not keep it. The kind
  // in the phrase tells the reports of the lists apart.
  auto list = [&](ReasonKind kind) {
    return new ReasonList(
        [&shifts, kind](auto onList, auto onError) { return shifts.watchReasons(kind, onList, onError); },
        QStringLiteral("watchReasons %1").arg(toText(kind)), this);
  };
  _noFloat = list(ReasonKind::noFloat);
  _noSale = list(ReasonKind::noSale);
  _void = list(ReasonKind::voidSale);
  _hold = list(ReasonKind::hold);
  _waste = list(ReasonKind::waste);
  _paidIn = list(ReasonKind::paidIn);
  _paidOut = list(ReasonKind::paidOut);
  _suppliersWatch = shifts.watchSuppliers(
      [this](const QList<TillSupplier>& suppliers) {
        _suppliers = suppliers;
        emit suppliersChanged();
      },
      reported(QStringLiteral("watchSuppliers")));
  _voucherWatch = shifts.watchVoucherTender(
      [this](const VoucherTender& tender) {
        _voucher = tender;
        emit voucherTenderChanged();
      },
      reported(QStringLiteral("watchVoucherTender")));
  _hiddenWatch = shifts.watchHiddenTenders(
      [this](const QSet<TenderKind>& hidden) {
        _hidden = hidden;
        // Tells a till that hides nothing from one not read yet: after an empty answer vouchers
        // are no longer hidden.
        _hiddenLoaded = true;
        emit hiddenTendersChanged();
      },
      reported(QStringLiteral("watchHiddenTenders")));
}
