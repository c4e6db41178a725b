// The back office's Reconcile page: every money line of the shop's day across
// its tills, narrowed to one till and one kind of line, with six totals of
// what is shown, the other tills that still hold unsent sales, and the
// receipt behind any line of a sale. It reads only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/reconcile_repository.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/receipt/sale_record.h"

class QQuickItem;
class ShiftRepository;

// A member of staff as the page names them.
struct ReconcileStaff {
  QString id{};
  QString name{};
  std::optional<QString> displayName{};
};

// What the page reaches outside the shift records: the shop's staff, the
// sale behind a line and its receipt on screen. The session implements it once.
class ReconcileLinks {
 public:
  virtual ~ReconcileLinks() = default;
  // The shop of the till's identity, none without one.
  [[nodiscard]] virtual std::optional<QString> shopId() const = 0;
  virtual QCoro::Task<QList<ReconcileStaff>> staffOfShop(QString shopId) = 0;
  virtual QCoro::Task<std::optional<SaleRecord>> saleById(QString id) = 0;
  // Shows the sale's receipt over the page; completes when it has gone.
  virtual QCoro::Task<void> showSaleReceipt(SaleRecord sale) = 0;
};

struct ReconcileInputs {
  ReconcileRepository* reconcile = nullptr;
  ShiftRepository* shifts = nullptr;
  std::shared_ptr<ReconcileLinks> links;
};

// What one load answers, kept until "Try again".
struct ReconcileDay {
  QList<MoneyLine> lines{};
  QHash<QString, QString> names{};  // staff id to name
  QList<StoreZTill> others{};
  QList<ShopTill> tills{};
};

// The first word of a name: trimmed, split at white space; empty for none.
[[nodiscard]] QString firstNameOf(const QString& name);
// "1 sale" or "<n> sales".
[[nodiscard]] QString unsentNoteOf(const StoreZTill& till);

class ReconcileController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showReconcilePage")
  Q_PROPERTY(Face face READ face NOTIFY loadChanged)
  Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY loadChanged)
  Q_PROPERTY(bool tillPickerShown READ tillPickerShown NOTIFY loadChanged)
  // Maps of "value" (a till id, "" for all tills) and "label".
  Q_PROPERTY(QVariantList tillItems READ tillItems NOTIFY loadChanged)
  Q_PROPERTY(QString chosenTill READ chosenTill NOTIFY shownChanged)
  Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
  Q_PROPERTY(int filterIndex READ filterIndex NOTIFY shownChanged)
  // Maps of "key" and "text".
  Q_PROPERTY(QVariantList unsentNotes READ unsentNotes NOTIFY shownChanged)
  // Maps of "label" (as shown, upper case), "key" and "amount".
  Q_PROPERTY(QVariantList totals READ totals NOTIFY shownChanged)
  // Maps of "title" and "weight", in column order.
  Q_PROPERTY(QVariantList columns READ columns CONSTANT)
  // The column whose cell carries a line's note under it: Type.
  Q_PROPERTY(int noteColumn READ noteColumn CONSTANT)
  // Maps of "id", "key", "cells" (the column texts), "note", "flagged" and "opens".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY shownChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY shownChanged)
  // The page's size, the back office's overlay as large as the till menu.
  Q_PROPERTY(double pageWidth READ pageWidth CONSTANT)
  Q_PROPERTY(double pageHeight READ pageHeight CONSTANT)

 public:
  enum class Face { Loading, Failed, Loaded };
  Q_ENUM(Face)

  // Starts the first load at once.
  explicit ReconcileController(ReconcileInputs inputs, double pageHeight = 838, QObject* parent = nullptr);

  [[nodiscard]] Face face() const;
  [[nodiscard]] QString loadFailure() const { return _failure.value_or(QString()); }
  [[nodiscard]] bool tillPickerShown() const { return _day && _day->tills.size() > 1; }
  [[nodiscard]] QVariantList tillItems() const;
  [[nodiscard]] QString chosenTill() const { return _chosenTill.value_or(QString()); }
  [[nodiscard]] QStringList filterLabels() const;
  [[nodiscard]] int filterIndex() const { return int(_filter); }
  [[nodiscard]] QVariantList unsentNotes() const;
  [[nodiscard]] QVariantList totals() const;
  [[nodiscard]] QVariantList columns() const;
  [[nodiscard]] int noteColumn() const { return 5; }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool empty() const { return shownLines().isEmpty(); }
  [[nodiscard]] double pageWidth() const { return 1120; }
  [[nodiscard]] double pageHeight() const { return _pageHeight; }

  [[nodiscard]] QList<MoneyLine> shownLines() const;
  [[nodiscard]] MoneyTotals shownTotals() const { return MoneyTotals::of(shownLines()); }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // A till id, or "" (or an invalid value) for all tills.
  Q_INVOKABLE void chooseTill(const QVariant& tillId);
  Q_INVOKABLE void chooseFilter(int index);
  Q_INVOKABLE void tryAgain();
  // A tap on a line: the receipt of its sale, when it has one.
  Q_INVOKABLE void openLine(const QString& lineId);
  QCoro::Task<> runOpen(QString lineId);
  // Close, the back link and the Escape key.
  Q_INVOKABLE void close();

 signals:
  void loadChanged();
  void shownChanged();
  // An error toast over the page.
  void toast(const QString& message);
  void closed();

 private:
  QCoro::Task<> load(int generation);
  [[nodiscard]] QString tillName(const QString& tillId) const;
  [[nodiscard]] QString staffName(const std::optional<QString>& staffId) const;

  ReconcileInputs _inputs;
  double _pageHeight;
  int _generation = 0;
  std::optional<ReconcileDay> _day;
  std::optional<QString> _failure;
  std::optional<QString> _chosenTill;
  MoneyFilter _filter = MoneyFilter::everything;
  bool _closed = false;
};

// Opens the page over `over`; completes when it has closed.
QCoro::Task<> showReconcilePage(QQuickItem* over, ReconcileInputs inputs, double pageHeight);
