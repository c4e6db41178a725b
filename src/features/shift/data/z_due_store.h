// Remembers on this PC which Z reminders were already given, and whether a
// missed Z was journalled, so each is given once: the device document "z_due"
// maps a reminder key ("reminded", "reminded-1" … "reminded-3", "missed") to
// the last value it was given for (a shift id, or a shift id and shop date).
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class LocalStore;

class ZDueStore {
 public:
  // The store must outlive this.
  explicit ZDueStore(LocalStore& store) : _store(&store) {}

  // True the first time `value` is given for `key`, false when the document
  // already holds it. A failed read counts as an empty document and a failed
  // save still answers true: a reminder may then come twice, but is never lost.
  QCoro::Task<bool> once(QString key, QString value);

 private:
  LocalStore* _store;
};
