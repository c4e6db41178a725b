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
  auto list = [&](auto member, const char* phrase) {
    return new ReasonList([&shifts, member](auto onList, auto onError) { return (shifts.*member)(onList, onError); },
                          QString::fromLatin1(phrase), this);
  };
  _noFloat = list(&ShiftRepository::watchNoFloatReasons, "watchNoFloatReasons");
  _noSale = list(&ShiftRepository::watchNoSaleReasons, "watchNoSaleReasons");
  _void = list(&ShiftRepository::watchVoidReasons, "watchVoidReasons");
  _hold = list(&ShiftRepository::watchHoldReasons, "watchHoldReasons");
  _waste = list(&ShiftRepository::watchWasteReasons, "watchWasteReasons");
  _paidIn = list(&ShiftRepository::watchPaidInReasons, "watchPaidInReasons");
  _paidOut = list(&ShiftRepository::watchPaidOutReasons, "watchPaidOutReasons");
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
        _hiddenLoaded = true;
        emit hiddenTendersChanged();
      },
      reported(QStringLiteral("watchHiddenTenders")));
}
