// A saved sale's receipt on screen as it would print, marked as a copy, with
// "Print receipt". Printing here counts no print and writes no journal entry,
// so a later receipt of the same sale is not taken for a reprint.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/history_printing.h"
#include "features/receipt/presentation/history/history_lines.h"
#include "features/receipt/presentation/printing/receipt_paper_model.h"

class QQuickItem;

class ReceiptDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showSaleReceipt")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(ReceiptHistory::Face face READ face NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  // The loaded receipt as the paper view draws it.
  Q_PROPERTY(ReceiptPaperModel* paper READ paper CONSTANT)
  Q_PROPERTY(ReceiptHistory::Print printState READ printState NOTIFY changed)
  Q_PROPERTY(QString printLabel READ printLabel NOTIFY changed)
  Q_PROPERTY(QString printIcon READ printIcon NOTIFY changed)

 public:
  using LoadLines = std::function<QCoro::Task<ReceiptLines>()>;

  // Starts loading the lines at once; `printing` must outlive this.
  ReceiptDialogController(QString title, LoadLines load, HistoryPrinting& printing, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] ReceiptHistory::Face face() const { return _load.state; }
  [[nodiscard]] QString failure() const { return _load.failure; }
  [[nodiscard]] ReceiptPaperModel* paper() const { return _paper; }
  [[nodiscard]] const ReceiptLines& loadedLines() const { return _load.lines; }
  [[nodiscard]] ReceiptHistory::Print printState() const { return printStateOf(_printing_, _printed); }
  [[nodiscard]] QString printLabel() const { return printLabelOf(printState()); }
  [[nodiscard]] QString printIcon() const { return printIconOf(printState()); }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void print();
  QCoro::Task<> runPrint();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();
  // An error toast to show over the dialog.
  void toast(const QString& message);

 private:
  QCoro::Task<> load(LoadLines load);

  QString _title;
  HistoryPrinting& _printing;
  LinesLoad _load;
  ReceiptPaperModel* _paper;
  bool _printing_ = false;
  bool _printed = false;
  bool _closed = false;
};

// The receipt of a saved sale, titled "Receipt <number> · copy". Returns
// when the dialog closes.
QCoro::Task<> showSaleReceipt(QQuickItem* over, SaleRecord sale, HistoryPrinting& printing);
