// How the shell's pieces write to the till journal: one entry at a time
// through the sale repository's logJournal, and, for entries that only record
// what happened, a write whose failure is reported and never shown.
#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/till_journal_entry.h"

// Stores one journal entry (the sale repository's logJournal).
using JournalWriter = std::function<QCoro::Task<void>(TillJournalEntry)>;

// Writes the entry; a failure is reported under `phrase` and goes no further.
QCoro::Task<void> logJournalReported(JournalWriter write, TillJournalEntry entry, QString phrase);
