// Whether the getting-started guide is still to be shown on this PC: pending
// from the end of till set-up until staff leave the guide, kept between runs
// in the device document "getting_started" ({"pending": true} while pending,
// gone when done).
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/storage/local_store.h"

class GettingStartedStore {
 public:
  explicit GettingStartedStore(std::shared_ptr<LocalStore> store) : _store(std::move(store)) {}

  // Yes only for the document with "pending" true; a failed read is reported
  // and counts as no.
  QCoro::Task<bool> read();
  // Yes writes the document, no deletes it; a failure is reported, not passed on.
  QCoro::Task<void> write(bool pending);

 private:
  std::shared_ptr<LocalStore> _store;
};

// The pending flag the router follows: starts at the value read at start-up.
class GettingStarted : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

 public:
  GettingStarted(std::shared_ptr<GettingStartedStore> store, bool initiallyPending, QObject* parent = nullptr);

  [[nodiscard]] bool pending() const { return _pending; }
  // The PC has just been set up as a till.
  void show();
  // Staff left the guide ("Skip for now").
  Q_INVOKABLE void done();

 signals:
  void pendingChanged();

 private:
  void set(bool pending);

  std::shared_ptr<GettingStartedStore> _store;
  bool _pending;
};
