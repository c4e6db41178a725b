// "Receipt search": staff find a past sale in the till's database by its
// receipt number (typed, scanned from a receipt link, or part of it) or by
// the day, an approximate time and the amount. A tapped result opens its
// receipt as a copy; a confirmed refund there closes the search with the
// sale, for the caller to start a refund from it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/history_printing.h"
#include "features/receipt/domain/history/receipt_search_terms.h"
#include "features/receipt/presentation/history/found_receipt_controller.h"

class SaleRepository;

// What the search needs from the session.
struct ReceiptSearchInputs {
  SaleRepository* sales = nullptr;
  HistoryPrinting* printing = nullptr;
  FoundReceiptController::RefundsEnabled refundsEnabled{};
};

class ReceiptSearchController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showFindReceiptDialog")
  Q_PROPERTY(Way way READ way NOTIFY changed)
  Q_PROPERTY(QString numberText READ numberText WRITE setNumberText NOTIFY changed)
  Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
  Q_PROPERTY(int daysBack READ daysBack NOTIFY changed)
  Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
  Q_PROPERTY(bool canDayAfter READ canDayAfter NOTIFY changed)
  // "9:05 AM", empty while no time is chosen.
  Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
  Q_PROPERTY(bool showingResults READ showingResults NOTIFY changed)
  Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
  Q_PROPERTY(ResultFace resultFace READ resultFace NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  // One map per sale: {key, id, time, receipt, till, items, voided, total}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool canShowMore READ canShowMore NOTIFY changed)
  // The dialog's own item: the pickers and the found receipt open over it.
  Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

 public:
  // By receipt number, or by the day (and time) of the sale.
  enum class Way { Number, Date };
  Q_ENUM(Way)
  // No search yet, one running, a failed one, or its results: none or a list.
  enum class ResultFace { None, Loading, Failed, Empty, List };
  Q_ENUM(ResultFace)

  explicit ReceiptSearchController(ReceiptSearchInputs inputs, QObject* parent = nullptr);

  [[nodiscard]] Way way() const { return _byDate ? Way::Date : Way::Number; }
  [[nodiscard]] QString numberText() const { return _numberText; }
  void setNumberText(const QString& text);
  [[nodiscard]] QString amountText() const { return _amountText; }
  void setAmountText(const QString& text);
  [[nodiscard]] int daysBack() const { return _daysBack; }
  [[nodiscard]] QDate chosenDay() const;
  [[nodiscard]] QString dayLabel() const { return searchDayLabel(chosenDay(), _daysBack); }
  [[nodiscard]] bool canDayAfter() const { return _daysBack > 0; }
  [[nodiscard]] std::optional<QTime> chosenTime() const { return _time; }
  [[nodiscard]] QString timeText() const { return _time ? clockText(*_time) : QString(); }
  [[nodiscard]] bool showingResults() const { return _number || _day; }
  [[nodiscard]] QStringList tags() const;
  [[nodiscard]] ResultFace resultFace() const;
  [[nodiscard]] QString failure() const { return _failure; }
  [[nodiscard]] QString emptyText() const;
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool canShowMore() const;
  [[nodiscard]] const QList<SaleRecord>& results() const { return _results; }
  [[nodiscard]] int limit() const { return _limit; }
  [[nodiscard]] QQuickItem* view() const { return _view; }
  void setView(QQuickItem* view);
  // The sale whose refund was confirmed.
  [[nodiscard]] const std::optional<SaleRecord>& result() const { return _result; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void chooseWay(ReceiptSearchController::Way way);
  Q_INVOKABLE void dayBefore();
  Q_INVOKABLE void dayAfter();
  Q_INVOKABLE void openDatePicker();
  // What the pickers give: a day (days back are counted from it) and a time.
  void chooseDay(QDate day);
  void chooseTime(QTime time);
  Q_INVOKABLE void openTimePicker();
  Q_INVOKABLE void clearTime();
  // "Search" or enter: the search of the way shown.
  Q_INVOKABLE void search();
  Q_INVOKABLE void searchNumber();
  Q_INVOKABLE void searchDay();
  // Back to the form with everything typed and chosen still in place.
  Q_INVOKABLE void changeSearch();
  Q_INVOKABLE void showMore();
  // Opens the found receipt of a sale in the results.
  Q_INVOKABLE void openSale(const QString& saleId);
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void viewChanged();
  void closed();
  // The number way was chosen: its field takes the focus once it shows.
  void focusNumber();

 private:
  QCoro::Task<> runQuery(bool openSingle);
  QCoro::Task<> pickDay();
  QCoro::Task<> pickTime();
  QCoro::Task<> showFound(SaleRecord sale);
  void finish(std::optional<SaleRecord> result);

  ReceiptSearchInputs _inputs;
  bool _byDate = false;
  QString _numberText;
  QString _amountText;
  int _daysBack = 0;
  std::optional<QTime> _time;
  std::optional<NumberSearch> _number;
  std::optional<DaySearch> _day;
  int _limit = kSearchPage;
  enum class Query { none, running, failed, done } _query = Query::none;
  QString _failure;
  QList<SaleRecord> _results;
  int _generation = 0;
  QPointer<QQuickItem> _view;
  bool _pickerOpen = false;
  bool _foundOpen = false;
  std::optional<SaleRecord> _result;
  bool _closed = false;
};

// Opens "Receipt search" over the screen `over` is in; a tap outside does
// not close it. The sale whose refund was confirmed, or none.
QCoro::Task<std::optional<SaleRecord>> showFindReceiptDialog(QQuickItem* over, ReceiptSearchInputs inputs);
