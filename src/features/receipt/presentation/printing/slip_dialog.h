// The slip offered after money moves through the drawer outside a sale, after
// wastage is recorded and after a refund. The shop's receipt printing setting
// decides: the slip prints at once, or a dialog shows its key figures in large
// type with a print button, or nothing happens.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/presentation/printing/receipt_print_action.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/return_record.h"

class QQuickItem;
class ReceiptPrinting;

// One figure of the slip dialog; `key` names the value's control.
struct SlipFigure {
  QString label;
  QString value;
  QString key;

  bool operator==(const SlipFigure&) const = default;
};

// The figures of a cash movement's slip: the can number of a safe drop whose
// note names one, then the amount.
[[nodiscard]] QList<SlipFigure> cashSlipFigures(qint64 amountPence, const std::optional<QString>& note,
                                                const QString& label);

class SlipDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the slip flows")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QVariantList figures READ figures CONSTANT)
  Q_PROPERTY(ReceiptPrintAction* printAction READ printAction CONSTANT)

 public:
  // With `closeAfterPrint` the dialog closes once its slip printed.
  SlipDialogController(QString title, QList<SlipFigure> figures, std::shared_ptr<ReceiptPrinting> printing,
                       ReceiptPrintAction::Job job, bool closeAfterPrint, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _title; }
  // Each figure as { label, value, key }.
  [[nodiscard]] QVariantList figures() const;
  [[nodiscard]] ReceiptPrintAction* printAction() const { return _printAction; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void close();

 signals:
  void closed();

 private:
  QString _title;
  QList<SlipFigure> _figures;
  ReceiptPrintAction* _printAction;
  bool _closed = false;
};

// Shows the slip dialog over `over` and completes when it closes.
QCoro::Task<> showPrintSlipDialog(QQuickItem* over, std::shared_ptr<ReceiptPrinting> printing, QString title,
                                  QList<SlipFigure> figures, ReceiptPrintAction::Job job, bool closeAfterPrint);

// Prints the slip at once, offers it in the dialog, or does nothing, as the
// shop's setting says; completes when that is done.
QCoro::Task<> finishSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, QList<SlipFigure> figures,
                         ReceiptPrintAction::Job job, QString title, bool closeAfterPrint = true);

// After a cash movement ("Paid in", "Paid out", "Safe drop", "Float top-up").
QCoro::Task<> showCashSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, qint64 amountPence,
                           std::optional<QString> approverId, std::optional<QString> slipNumber,
                           std::optional<QString> note, QString staffId, QString label);
// The same, for a paid out to a named payee.
QCoro::Task<> printCashSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, qint64 amountPence,
                            std::optional<QString> approverId, std::optional<QString> slipNumber,
                            std::optional<QString> note, QString staffId, QString label);
// After wastage was recorded; `recordedLines` is how many products it took.
// The dialog stays open after printing.
QCoro::Task<> showWastageSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing,
                              std::optional<QString> approverId, int recordedLines, WastageSlipRecord record,
                              bool showCost, QString staffId);
// After a refund.
QCoro::Task<> showRefundSlip(QQuickItem* context, std::shared_ptr<ReceiptPrinting> printing, ReturnRecord refund,
                             std::optional<QString> originalReceipt);
