/*
 * Fills in a failed receipt load and derives the shared print button's state, wording and icon
 * from two flags.
 */
#include "features/receipt/presentation/history/history_lines.h"

#include "keelson/errors.h"

// Replaces the whole load, so lines from an earlier success cannot remain beside the failure text.
void LinesLoad::fail(const std::exception_ptr& error) {
  *this = LinesLoad{ReceiptHistory::Face::Failed, {}, describeError(error, currentStack(), QStringLiteral("receipt"))};
}

ReceiptHistory::Print printStateOf(bool printing, bool printed) {
  if (printing) return ReceiptHistory::Print::Printing;
  return printed ? ReceiptHistory::Print::Printed : ReceiptHistory::Print::Idle;
}

QString printLabelOf(ReceiptHistory::Print state) {
  switch (state) {
    case ReceiptHistory::Print::Printing:
      return QStringLiteral("Printing\u2026");
    case ReceiptHistory::Print::Printed:
      return QStringLiteral("Printed");
    // Idle leaves the switch for the return below, which also covers a value outside the enum.
    case ReceiptHistory::Print::Idle:
      break;
  }
  return QStringLiteral("Print receipt");
}

QString printIconOf(ReceiptHistory::Print state) {
  return state == ReceiptHistory::Print::Printed ? QStringLiteral("check") : QStringLiteral("print");
}
