// A back office area that lists slips the till printed or recorded, one tab
// per kind of slip: the tab strip, the period picker, the table of rows with
// its pager, and the slip page a tapped row opens. Each tab brings its own
// columns, its empty-list words and the read of its slips since an instant;
// each row brings the copy of its slip on screen and, when it can be printed
// again, its print.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/domain/bo_period.h"
#include "features/back_office/presentation/back_office_state.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_line.h"

#include <QQuickItem>

struct SlipColumn {
  QString title{};
  double flex = 1;
  std::optional<double> width{};  // fixed when given
  bool alignRight = false;
  bool mono = false;  // monospaced figures
};

// The copy of one slip: its printable lines, and printing it again.
class SlipCopy {
 public:
  virtual ~SlipCopy() = default;
  virtual QCoro::Task<ReceiptLines> lines() = 0;
  // False for slips that cannot be printed again; print is then never asked.
  [[nodiscard]] virtual bool printable() const = 0;
  // True when a copy was printed; a failure throws.
  virtual QCoro::Task<bool> print(QQuickItem* context) = 0;
};

struct SlipRow {
  Instant at{};
  QStringList cells{};  // one per column of its tab, in order
  QString kind{};       // what the slip is: "Z report"
  std::shared_ptr<SlipCopy> copy{};
};

// Reads a tab's slips since an instant, in the order to show: newest first.
class SlipLoader {
 public:
  virtual ~SlipLoader() = default;
  virtual QCoro::Task<QList<SlipRow>> load(Instant since) = 0;
};

struct SlipTab {
  QString label{};
  QString emptyText{};  // the start of the empty sentence: "No X reports"
  QList<SlipColumn> columns{};
  std::shared_ptr<SlipLoader> loader{};
};

// The key of a row in the table: "slip-row-", the microseconds of its instant,
// "-" and its first cell.
[[nodiscard]] QString slipRowKey(const SlipRow& row);
// "No paid outs in the last 7 days", "No wastage yet today".
[[nodiscard]] QString slipEmptyText(const SlipTab& tab, BoPeriod period);
// The slip page's title: "Z report · 3 Mar 2026, 22:41".
[[nodiscard]] QString slipPageTitle(const SlipRow& row);

class SlipAreaController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the area that lists slips")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY tabsChanged)
  Q_PROPERTY(int tab READ tab NOTIFY shownChanged)
  Q_PROPERTY(QString period READ periodName NOTIFY shownChanged)
  Q_PROPERTY(Face face READ face NOTIFY shownChanged)
  Q_PROPERTY(QString error READ error NOTIFY shownChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY shownChanged)
  // Maps of "title", "flex", "width", "alignRight", "mono" and "cell".
  Q_PROPERTY(QVariantList columns READ columns NOTIFY shownChanged)
  // The rows of this page: maps of "key", "date", "time" and "c0"… per column.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY shownChanged)
  Q_PROPERTY(int start READ start NOTIFY shownChanged)
  Q_PROPERTY(int total READ total NOTIFY shownChanged)

 public:
  enum class Face { Loading, Failed, Empty, Table };
  Q_ENUM(Face)

  // At least one tab.
  SlipAreaController(QString title, QList<SlipTab> tabs, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] QStringList tabLabels() const;
  [[nodiscard]] int tab() const { return _tab; }
  [[nodiscard]] BoPeriod period() const { return _period; }
  [[nodiscard]] QString periodName() const { return nameOf(_period); }
  [[nodiscard]] Face face() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QString emptyText() const;
  [[nodiscard]] QVariantList columns() const;
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] int start() const { return _start; }
  [[nodiscard]] int total() const;
  // The rows loaded for the chosen tab and period; none while not loaded.
  [[nodiscard]] const QList<SlipRow>* loadedRows() const;
  // How many loads the page has started, for the tests.
  [[nodiscard]] int loadsStarted() const { return _loadsStarted; }

  // Loads the first tab of the chosen period when the page opens.
  Q_INVOKABLE void open();
  Q_INVOKABLE void _pick(int index);
  Q_INVOKABLE void _pickPeriod(const QString& name);
  Q_INVOKABLE void page(int start);
  // Pushes the slip page of the row at that index of this page.
  Q_INVOKABLE void openRow(int index, BackOfficeState* nav);

  // The page made afresh with other tabs: first tab, Last 7 days, nothing
  // loaded, and the loads under way dropped.
  void replaceTabs(QList<SlipTab> tabs);

 signals:
  void tabsChanged();
  void shownChanged();

 private:
  using LoadKey = QPair<int, int>;  // the tab's index and the period's
  QCoro::Task<> _load();

  QString _title;
  QList<SlipTab> _tabs;
  int _tab = 0;
  int _start = 0;
  BoPeriod _period = BoPeriod::last7;
  QMap<LoadKey, QList<SlipRow>> _loaded;
  std::optional<QString> _error;
  // Loads of tabs since replaced are dropped by this number.
  int _generation = 0;
  int _loadsStarted = 0;
};

// The page of one slip: its copy on paper and its print.
[[nodiscard]] BoRoute slipPageRoute(SlipRow row, const QString& areaTitle);
