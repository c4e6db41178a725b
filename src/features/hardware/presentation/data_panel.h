// The Data tab of the System diagnostics dialog and its footer buttons: how
// many rows of the main synced tables this till holds and when they last
// changed, what waits to be sent and when the till last synced, where a
// barcode is known, and the two repairs, fetching missing products and
// rebuilding the till's data. The work is the till data service's; this only
// shows and asks. A fetch and a rebuild exclude each other.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/till_data.h"
#include "core/hardware/device_log.h"
#include "keelson/platform/clock.h"

// What the tab needs of the sync status.
struct SyncSummary {
  // Live with the sync service right now.
  bool live = false;
  bool online = false;
  std::optional<Instant> lastSynced{};
};

// The sync status as the tab reads it.
class SyncSummarySource {
 public:
  virtual ~SyncSummarySource() = default;
  [[nodiscard]] virtual SyncSummary syncSummary() const = 0;
};

// Whether a sale is in progress (its basket is not empty).
class OpenSaleCheck {
 public:
  virtual ~OpenSaleCheck() = default;
  [[nodiscard]] virtual bool saleOpen() const = 0;
};

class DataPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the diagnostics dialog")
  Q_PROPERTY(QVariantList groups READ groups NOTIFY countsChanged)
  Q_PROPERTY(QString unsent READ unsent NOTIFY countsChanged)
  Q_PROPERTY(QString synced READ synced NOTIFY countsChanged)
  Q_PROPERTY(QVariantList lines READ lines NOTIFY checkChanged)
  Q_PROPERTY(QString note READ note NOTIFY workChanged)
  Q_PROPERTY(QString fetchText READ fetchText NOTIFY workChanged)
  Q_PROPERTY(QString rebuildText READ rebuildText NOTIFY workChanged)
  Q_PROPERTY(bool canFetch READ canFetch NOTIFY workChanged)
  Q_PROPERTY(bool canRebuild READ canRebuild NOTIFY workChanged)

 public:
  static constexpr Millis kReadEvery{5000};

  struct Inputs {
    std::shared_ptr<TillData> data;
    // Always given.
    std::shared_ptr<SyncSummarySource> sync;
    std::shared_ptr<OpenSaleCheck> sale;
    std::shared_ptr<DeviceLog> log;
  };

  explicit DataPanel(Inputs inputs, QObject* parent = nullptr);
  ~DataPanel() override;

  // {title, rows: [{key, label, count, missing, ago}]}.
  [[nodiscard]] QVariantList groups() const;
  [[nodiscard]] QString unsent() const { return QString::number(_unsent); }
  [[nodiscard]] QString synced() const;
  // {label, found, text, key}.
  [[nodiscard]] QVariantList lines() const;
  [[nodiscard]] QString note() const { return _note; }
  [[nodiscard]] QString fetchText() const;
  [[nodiscard]] QString rebuildText() const;
  [[nodiscard]] bool canFetch() const { return _shown && !_fetching && !_rebuilding; }
  [[nodiscard]] bool canRebuild() const { return canFetch(); }
  // The counts are read again every 5 s while this holds.
  [[nodiscard]] bool readsCounts() const { return _timer.isActive(); }

  // The tab appears: counts are read at once and every 5 s; the buttons act.
  Q_INVOKABLE void show();
  // The tab goes: no more reading, and the buttons do nothing.
  Q_INVOKABLE void hide();
  Q_INVOKABLE void check(const QString& code);
  Q_INVOKABLE void fetch();
  Q_INVOKABLE void rebuild();
  // The answer to `rebuildAsked`: true only for "Rebuild".
  Q_INVOKABLE void answerRebuild(bool yes);

  // The actions as tasks, for callers that wait for them.
  QCoro::Task<> read();
  QCoro::Task<> checkNow(QString code);
  QCoro::Task<> fetchNow();
  QCoro::Task<> rebuildNow();

 signals:
  void countsChanged();
  void checkChanged();
  void workChanged();
  // The screen asks "Rebuild this till’s data?" and answers with `answerRebuild`.
  void rebuildAsked();
  void rebuildAnswered(bool yes);

 private:
  void setNote(QString note);
  QCoro::Task<bool> askRebuild();

  Inputs _inputs;
  bool _shown = false;
  QList<TableGroup> _groups;
  qint64 _unsent = 0;
  QList<BarcodeLine> _lines;
  QString _note;
  bool _fetching = false;
  bool _rebuilding = false;
  bool _reading = false;
  SeamTimer _timer;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
