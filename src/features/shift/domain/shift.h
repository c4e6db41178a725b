// The open shift of the till as the rest of the till sees it, the refusals of
// shift operations that staff read, and the stored form of a cash count.
#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/errors.h"
#include "keelson/platform/clock.h"

struct Shift {
  QString id{};
  QString openedBy{};  // staff id
  Instant openedAt{};
  std::int64_t floatPence = 0;
  // Whether the cloud already holds an X report for it: only ever true for a
  // shift read from the cloud.
  bool xDone = false;

  bool operator==(const Shift&) const = default;
};

// A refusal of a shift operation, worded for staff and shown unchanged.
class ShiftException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

// A hand-over refused because the shift was already closed elsewhere (another
// till's shop-wide Z, the back office). The count itself was kept, so a
// second try must not hand the same count in again.
class ShiftClosedElsewhereException final : public ShiftException {
 public:
  ShiftClosedElsewhereException()
      : ShiftException(QStringLiteral(
            "This shift was closed on another till, so the till was not handed over. Your count is saved.")) {}
};

// A counted drawer: denomination in pence → number of pieces.
using CashCount = QMap<std::int64_t, int>;

// The stored text of a count: {"2000":3,"500":1}, largest denomination first,
// pieces counted as none left out. No count gives no text; an empty count "{}".
[[nodiscard]] std::optional<QString> countJson(const std::optional<CashCount>& count);
