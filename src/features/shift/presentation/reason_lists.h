// The shop's reason and tender lists, live from the shift records, as every
// cash and sale dialog reads them: one list of reasons per kind, the suppliers
// a paid out can go to, the voucher tender and the tenders hidden on this
// till. A failed read is reported under its query's name and dropped, so a
// list keeps what it last had (or stays loading when nothing ever came).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>

#include <memory>

#include "features/shift/data/shift_repository.h"

// One live list of reasons.
class ReasonList : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("one per kind, in ShiftReasonLists")
  Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
  // {value: id, label: name} in the shop's order.
  Q_PROPERTY(QVariantList chips READ chips NOTIFY listChanged)

 public:
  using Watcher = std::function<std::unique_ptr<ShiftWatch>(ShiftListener<QList<CashReason>>, ShiftErrorListener)>;
  ReasonList(const Watcher& watch, const QString& phrase, QObject* parent = nullptr);

  [[nodiscard]] bool loaded() const { return _loaded; }
  [[nodiscard]] const QList<CashReason>& reasons() const { return _reasons; }
  [[nodiscard]] QVariantList chips() const;

 signals:
  void listChanged();

 private:
  bool _loaded = false;
  QList<CashReason> _reasons;
  std::unique_ptr<ShiftWatch> _watch;
};

class ShiftReasonLists : public QObject {
  Q_OBJECT

 public:
  explicit ShiftReasonLists(ShiftRepository& shifts, QObject* parent = nullptr);

  [[nodiscard]] ReasonList* noFloatReasons() const { return _noFloat; }
  [[nodiscard]] ReasonList* noSaleReasons() const { return _noSale; }
  [[nodiscard]] ReasonList* voidReasons() const { return _void; }
  [[nodiscard]] ReasonList* holdReasons() const { return _hold; }
  [[nodiscard]] ReasonList* wasteReasons() const { return _waste; }
  [[nodiscard]] ReasonList* paidInReasons() const { return _paidIn; }
  [[nodiscard]] ReasonList* paidOutReasons() const { return _paidOut; }

  // None until the first answer came.
  [[nodiscard]] const std::optional<QList<TillSupplier>>& suppliers() const { return _suppliers; }
  // "Voucher", opening the drawer, until the shop's tender is read.
  [[nodiscard]] const VoucherTender& voucherTender() const { return _voucher; }
  // Vouchers are hidden until the shop's tenders are read.
  [[nodiscard]] const QSet<TenderKind>& hiddenTenders() const { return _hidden; }
  // Whether the shop's hidden tenders have been read.
  [[nodiscard]] bool hiddenTendersLoaded() const { return _hiddenLoaded; }

 signals:
  void suppliersChanged();
  void voucherTenderChanged();
  void hiddenTendersChanged();

 private:
  ReasonList* _noFloat;
  ReasonList* _noSale;
  ReasonList* _void;
  ReasonList* _hold;
  ReasonList* _waste;
  ReasonList* _paidIn;
  ReasonList* _paidOut;
  std::optional<QList<TillSupplier>> _suppliers;
  VoucherTender _voucher;
  QSet<TenderKind> _hidden{TenderKind::voucher};
  bool _hiddenLoaded = false;
  std::unique_ptr<ShiftWatch> _suppliersWatch;
  std::unique_ptr<ShiftWatch> _voucherWatch;
  std::unique_ptr<ShiftWatch> _hiddenWatch;
};
