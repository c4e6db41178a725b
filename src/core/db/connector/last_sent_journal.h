// The time of the newest journal row the backend has taken. Uploaded journal
// rows are deleted from the till, so the time is kept beside them (in the
// local-only table `measure_state`) when they go, for the support snapshot.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class SqlContext;

// Keeps `occurredAt` (UTC ISO-8601) when it is later than the time kept.
// Run it in the transaction that forgets the uploaded rows.
QCoro::Task<> keepLastSentJournal(SqlContext& tx, QString occurredAt);
// The time kept, or none.
QCoro::Task<std::optional<QString>> lastSentJournal(SqlContext& db);
