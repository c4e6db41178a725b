// Journal writes whose failures are reported, not passed on.
#include "app/journal_writer.h"

#include "keelson/errors.h"

QCoro::Task<void> logJournalReported(JournalWriter write, TillJournalEntry entry, QString phrase) {
  try {
    co_await write(std::move(entry));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), phrase);
  }
}
