// What the "Sync" dialog shows: the last sync time and whether the till is
// online (both live while it is open), the records still waiting to be sent
// or why they could not be read, and "Send now", which sends, then reads the
// list again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/sync/data/unsent_reader.h"
#include "keelson/platform/clock.h"

class QQuickItem;
class SyncStatusNotifier;

// "Last sync never", "Last sync 14:05" on the shop's day of `now`, otherwise
// "Last sync 8 Mar 14:05".
QString lastSyncText(std::optional<Instant> lastSync, Instant now);

class SalesNotSentController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showSalesNotSentDialog")
  Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY listChanged)
  Q_PROPERTY(QString failureText READ failureText NOTIFY listChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(bool offline READ offline NOTIFY statusChanged)
  Q_PROPERTY(QString lastSyncText READ lastSync NOTIFY statusChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
  Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY sendingChanged)

 public:
  // Reads the list at once.
  SalesNotSentController(SyncStatusNotifier& status, UnsentReader reader, QObject* parent = nullptr);
  ~SalesNotSentController() override;

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] bool failed() const { return _failureText.has_value(); }
  [[nodiscard]] QString failureText() const { return _failureText.value_or(QString()); }
  [[nodiscard]] bool empty() const { return !_loading && !failed() && _items.empty(); }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] const std::vector<UnsentItem>& items() const { return _items; }
  [[nodiscard]] bool offline() const;
  [[nodiscard]] QString lastSync() const;
  [[nodiscard]] bool sending() const { return _sending; }
  [[nodiscard]] QString sendLabel() const;

  // "Send now": sends what waits, then reads the list again.
  Q_INVOKABLE void send();
  // The dialog closed: a send under way carries on, and nothing more is shown.
  Q_INVOKABLE void closed();

  // Completes when the send under way (if any) is done.
  QCoro::Task<> sendAndReload();

 signals:
  void listChanged();
  void statusChanged();
  void sendingChanged();
  void dialogClosed();

 private:
  QCoro::Task<> load();

  SyncStatusNotifier& _status;
  UnsentReader _reader;
  bool _loading = true;
  std::optional<QString> _failureText;
  std::vector<UnsentItem> _items;
  bool _sending = false;
  bool _open = true;
  quint64 _loads = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Opens the "Sync" dialog over the screen that `over` belongs to and completes
// when it closes.
QCoro::Task<> showSalesNotSentDialog(QQuickItem* over, SyncStatusNotifier& status, UnsentReader reader);
