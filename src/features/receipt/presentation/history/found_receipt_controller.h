// A sale found by the receipt search: its receipt on screen as a copy and,
// when the shop takes refunds and something is left to refund, "Refund",
// which asks first and then hands the sale back to start a refund from it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/history_printing.h"
#include "features/receipt/presentation/history/history_lines.h"
#include "features/receipt/presentation/printing/receipt_paper_model.h"
#include "keelson/receipt/sale_record.h"

class SaleRepository;

class FoundReceiptController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the receipt search")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(ReceiptHistory::Face face READ face NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  // The loaded receipt as the paper view draws it.
  Q_PROPERTY(ReceiptPaperModel* paper READ paper CONSTANT)
  Q_PROPERTY(bool showRefund READ showRefund NOTIFY changed)
  Q_PROPERTY(bool showNoneLeft READ showNoneLeft NOTIFY changed)
  Q_PROPERTY(bool asking READ asking NOTIFY changed)

 public:
  // Whether the shop takes refunds; none while its settings are loading.
  using RefundsEnabled = std::function<std::optional<bool>()>;

  // Starts the load at once; `sales` and `printing` must outlive this.
  FoundReceiptController(SaleRecord sale, SaleRepository& sales, HistoryPrinting& printing,
                         RefundsEnabled refundsEnabled, QObject* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] ReceiptHistory::Face face() const { return _load.state; }
  [[nodiscard]] QString failure() const { return _load.failure; }
  [[nodiscard]] ReceiptPaperModel* paper() const { return _paper; }
  [[nodiscard]] const ReceiptLines& loadedLines() const { return _load.lines; }
  [[nodiscard]] bool showRefund() const { return refundOffered() && !_nothingLeft; }
  [[nodiscard]] bool showNoneLeft() const { return refundOffered() && _nothingLeft; }
  [[nodiscard]] bool asking() const { return _asking; }
  [[nodiscard]] const SaleRecord& sale() const { return _sale; }
  // The sale when its refund was confirmed.
  [[nodiscard]] const std::optional<SaleRecord>& result() const { return _result; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // "Refund": asks "Are you sure you want to refund this receipt?".
  Q_INVOKABLE void askRefund();
  // "Yes" closes with the sale; "No" leaves the receipt open.
  Q_INVOKABLE void answerRefund(bool yes);
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  QCoro::Task<> load();
  [[nodiscard]] bool refundOffered() const;
  void finish(std::optional<SaleRecord> result);

  SaleRecord _sale;
  SaleRepository& _sales;
  HistoryPrinting& _printing;
  RefundsEnabled _refundsEnabled;
  LinesLoad _load;
  ReceiptPaperModel* _paper;
  bool _nothingLeft = false;
  bool _asking = false;
  std::optional<SaleRecord> _result;
  bool _closed = false;
};
