// The pending-or-finished load of a receipt's printable lines that each
// history dialog shows as a spinner, a failure note or the receipt paper, and
// the print button the dialogs share.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

#include "keelson/receipt/receipt_line.h"

namespace ReceiptHistory {
Q_NAMESPACE
QML_ELEMENT

// What a history dialog shows of its receipt: nothing yet, a spinner, the
// failure or the paper.
enum class Face { None, Loading, Failed, Loaded };
Q_ENUM_NS(Face)

// Where the print button stands: ready, a print running, or printed.
enum class Print { Idle, Printing, Printed };
Q_ENUM_NS(Print)

}  // namespace ReceiptHistory

struct LinesLoad {
  ReceiptHistory::Face state = ReceiptHistory::Face::None;
  ReceiptLines lines{};
  QString failure{};

  void start() { *this = LinesLoad{ReceiptHistory::Face::Loading, {}, {}}; }
  void succeed(ReceiptLines loaded) { *this = LinesLoad{ReceiptHistory::Face::Loaded, std::move(loaded), {}}; }
  // The failure worded for staff, reported under the phrase "receipt".
  void fail(const std::exception_ptr& error);
};

// The print button: a running print wins over one already printed.
[[nodiscard]] ReceiptHistory::Print printStateOf(bool printing, bool printed);
// "Print receipt", "Printing…" or "Printed".
[[nodiscard]] QString printLabelOf(ReceiptHistory::Print state);
// A tick once printed, else the printer.
[[nodiscard]] QString printIconOf(ReceiptHistory::Print state);
