// "Transaction history": this till's sales and refunds of the shop day, one
// at a time from the newest, each opened as its receipt (a copy) and
// printed from there.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/history_printing.h"
#include "features/receipt/presentation/history/history_lines.h"
#include "features/receipt/presentation/printing/receipt_paper_model.h"
#include "keelson/receipt/history_receipt.h"

class QQuickItem;
class SaleRepository;

class TransactionHistoryController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showReceiptHistory")
  Q_PROPERTY(bool empty READ empty CONSTANT)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
  Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
  Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
  Q_PROPERTY(QString entryTitle READ entryTitle NOTIFY changed)
  Q_PROPERTY(QString entryNumber READ entryNumber NOTIFY changed)
  // Empty for slips.
  Q_PROPERTY(QString entryAmount READ entryAmount NOTIFY changed)
  Q_PROPERTY(QString entryTime READ entryTime NOTIFY changed)
  Q_PROPERTY(ReceiptHistory::Face face READ face NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  // The loaded receipt as the paper view draws it.
  Q_PROPERTY(ReceiptPaperModel* paper READ paper CONSTANT)
  // The main action's state, label and icon.
  Q_PROPERTY(ReceiptHistory::Print printState READ printState NOTIFY changed)
  Q_PROPERTY(QString printLabel READ printLabel NOTIFY changed)
  Q_PROPERTY(QString printIcon READ printIcon NOTIFY changed)

 public:
  // `entries` oldest first; `printing` must outlive this.
  TransactionHistoryController(QList<HistoryReceipt> entries, HistoryPrinting& printing, QObject* parent = nullptr);

  [[nodiscard]] bool empty() const { return _entries.isEmpty(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] bool isOpen() const { return _open; }
  [[nodiscard]] int at() const { return _at; }
  [[nodiscard]] bool canPrevious() const { return !_printing_ && _at >= 1; }
  [[nodiscard]] bool canNext() const { return !_printing_ && _at < _entries.size() - 1; }
  [[nodiscard]] QString entryTitle() const;
  [[nodiscard]] QString entryNumber() const;
  [[nodiscard]] QString entryAmount() const;
  [[nodiscard]] QString entryTime() const;
  [[nodiscard]] ReceiptHistory::Face face() const { return _load.state; }
  [[nodiscard]] QString failure() const { return _load.failure; }
  [[nodiscard]] ReceiptPaperModel* paper() const { return _paper; }
  [[nodiscard]] ReceiptHistory::Print printState() const { return printStateOf(_printing_, _printed); }
  [[nodiscard]] QString printLabel() const { return printLabelOf(printState()); }
  [[nodiscard]] QString printIcon() const { return printIconOf(printState()); }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void step(int delta);
  Q_INVOKABLE void open();
  Q_INVOKABLE void back();
  Q_INVOKABLE void print();
  QCoro::Task<> runPrint();
  // The receipt area's height in a window of that height.
  Q_INVOKABLE double paperHeight(double windowHeight) const;
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();
  void toast(const QString& message);

 private:
  [[nodiscard]] const HistoryReceipt* current() const;
  QCoro::Task<ReceiptLines> linesOf(HistoryReceipt entry);
  QCoro::Task<> load();

  QList<HistoryReceipt> _entries;
  HistoryPrinting& _printing;
  int _at = 0;
  bool _open = false;
  LinesLoad _load;
  ReceiptPaperModel* _paper;
  int _loads = 0;  // a load that ends after the receipt changed is dropped
  bool _printing_ = false;
  bool _printed = false;
  bool _closed = false;
};

// Reads today's receipts and shows the dialog; a failed read shows an error
// toast over `over` and no dialog. Returns when the dialog closes.
QCoro::Task<> showReceiptHistory(QQuickItem* over, SaleRepository& sales, HistoryPrinting& printing);
