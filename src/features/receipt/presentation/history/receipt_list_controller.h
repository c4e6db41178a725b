// "Receipts": the till's latest sales and refunds, newest first, beside a
// preview of the chosen one, with "Print receipt". A receipt never printed
// before prints as the original; one printed before needs the reprint
// approval and prints as a copy.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/history_printing.h"
#include "keelson/receipt/history_receipt.h"

class QQuickItem;
class SaleRepository;

class ReceiptListController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showReceiptList")
  Q_PROPERTY(bool empty READ empty CONSTANT)
  // One map per entry: {key, time, paidBy, amount, refund}.
  Q_PROPERTY(QVariantList rows READ rows CONSTANT)
  Q_PROPERTY(int selected READ selected NOTIFY changed)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)
  Q_PROPERTY(QString printLabel READ printLabel NOTIFY changed)
  // The selected entry's preview: {kind, number, items: [{name, quantity,
  // amount, notes, savings: [{label, amount}]}], discount, total, payments}.
  Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
  Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
  // The till's layout is in the classic look: the arrows are that look's
  // keys and the words are in its face.
  Q_PROPERTY(bool classicLook READ classicLook CONSTANT)

 public:
  // `entries` newest first; `sales` and `printing` must outlive this.
  ReceiptListController(QList<HistoryReceipt> entries, QString voucherName, SaleRepository& sales,
                        HistoryPrinting& printing, QObject* parent = nullptr);

  [[nodiscard]] bool empty() const { return _entries.isEmpty(); }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] int selected() const { return _selected; }
  [[nodiscard]] bool printing() const { return _printing_; }
  [[nodiscard]] QString printLabel() const {
    return _printing_ ? QStringLiteral("Printing\u2026") : QStringLiteral("Print receipt");
  }
  [[nodiscard]] QVariantMap preview() const;
  [[nodiscard]] static double rowHeight() { return 51.8; }
  [[nodiscard]] bool classicLook() const { return _classicLook; }
  // Before the dialog opens.
  void setClassicLook(bool classic) { _classicLook = classic; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // A row tapped; not while printing.
  Q_INVOKABLE void select(int index);
  // The arrows: the selection moves, held within the list.
  Q_INVOKABLE void step(int delta);
  // Where the list scrolls to keep the selected row in view.
  Q_INVOKABLE double scrollFor(double offset, double visibleHeight, double contentHeight) const;
  Q_INVOKABLE void print();
  QCoro::Task<> runPrint();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();
  void toast(const QString& message);

 private:
  QList<HistoryReceipt> _entries;
  QString _voucherName;
  SaleRepository& _sales;
  HistoryPrinting& _printing;
  int _selected = 0;
  bool _printing_ = false;
  bool _closed = false;
  bool _classicLook = false;
};

// Reads the shop's list length and the latest receipts and shows the list,
// in the classic look's keys and face when `classicLook`; a failed read shows
// an error toast over `over` and no dialog. Returns when the dialog closes.
QCoro::Task<> showReceiptList(QQuickItem* over, SaleRepository& sales, HistoryPrinting& printing,
                              QString voucherName = QStringLiteral("Voucher"), bool classicLook = false);
