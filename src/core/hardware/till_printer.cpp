/*
 * Carries out print jobs, test pages and drawer kicks for each kind of printer behind one
 * interface, with failures arriving as HardwareException when the task is awaited. The ESC/POS
 * printer turns lines into bytes and reads the status before and after sending, because a job the
 * transport accepts may still not be fully on paper. The print window printer hands lines over and
 * learns nothing back, the practice one only waits and throws the chosen fault, and the
 * unavailable one throws its stored reason. The logging wrapper can go round any of them and
 * passes each call on through the device log.
 */
#include "core/hardware/till_printer.h"

#include <QHash>
#include <QSet>

#include "core/hardware/printer/escpos_builder.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/hardware/printer/test_page_bytes.h"
#include "keelson/format/shop_time.h"

namespace {

DeviceStatus statusOf(DeviceState state, QString message) {
  DeviceStatus status;
  status.state = state;
  status.message = std::move(message);
  return status;
}

}  // namespace

namespace {

// Matched against the code of transport failures, and also thrown by send when a test page ends in
// doubt.
const QString kNotConfirmed = QStringLiteral("not-confirmed");

// The printer's own message becomes the text of the failure and the state's name its code.
HardwareException statusFailure(const DeviceStatus& status) {
  return HardwareException(status.message, name(status.state), status.detail, status.state);
}

// The printer's own words about itself, for the log: `After printing the printer said "…" (paperOut)`.
QString saidAfter(const QString& what, const DeviceStatus& status) {
  // The three values go in through one arg() call, which replaces them in a single pass, so a "%1"
  // inside the printer's message is left as text.
  return QStringLiteral("After %1 the printer said \"%2\" (%3)").arg(what, status.message, name(status.state));
}

}  // namespace

// With 30 of 230 lines dropped, the detail reads "30 of 230 lines left out"; the message itself
// stays free of numbers.
HardwareException receiptTooLong(qsizetype linesLeftOut, qsizetype lines) {
  return HardwareException(QString::fromUtf8("The receipt printer only printed part of it: the receipt is too long. "
                                             "Ask a manager to check the shop\u2019s receipt design."),
                           QStringLiteral("too-long"),
                           QStringLiteral("%1 of %2 lines left out").arg(linesLeftOut).arg(lines));
}

// --- EscPosPrinter ---

EscPosPrinter::EscPosPrinter(PrinterConnection connection, PrinterProfile profile,
                             std::shared_ptr<PrinterTransport> transport, LogoRaster* logos)
    : _connection(std::move(connection)),
      _profile(std::move(profile)),
      _transport(std::move(transport)),
      _logos(logos ? logos : &LogoRaster::shared()) {}

// The leading :: is needed because this member hides the free function of the same name.
QString EscPosPrinter::describe() const { return _profile.name + QStringLiteral(" · ") + ::describe(_connection); }

QCoro::Task<DeviceStatus> EscPosPrinter::status() { co_return co_await _transport->status(_profile); }

QCoro::Task<> EscPosPrinter::print(QList<ReceiptLine> lines, QString jobName) {
  // Each logo once, however many lines carry it.
  QHash<QString, Raster> logos;
  // Kept apart from the logos found, so an address that gave no raster is not asked for again on
  // the next line that carries it.
  QSet<QString> asked;
  const int width = _profile.rasterWidthDots();
  for (const ReceiptLine& line : lines) {
    if (line.kind() != ReceiptLineKind::logo || !line.data()) continue;
    const QString& address = *line.data();
    if (asked.contains(address)) continue;
    asked.insert(address);
    if (auto raster = _logos->get(address, width)) logos.insert(address, std::move(*raster));
  }
  ReceiptStream stream = receiptStream(lines, _profile, logos);
  // The part that fits is printed first and the missing lines are reported afterwards. If send
  // throws, that failure is the one the caller sees, not the length.
  const qsizetype leftOut = stream.linesLeftOut;
  co_await send(std::move(stream.bytes), std::move(jobName), false);
  if (leftOut > 0) throw receiptTooLong(leftOut, lines.size());
}

QCoro::Task<> EscPosPrinter::testPage(std::optional<QString> tillLine) {
  // Stays empty when the reading fails, and the page is still built. send then takes its own
  // reading, and a failure there does stop the test page.
  std::optional<DeviceStatus> before;
  try {
    before = co_await _transport->status(_profile);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("test page status"));
  }
  const QByteArray bytes =
      testPageBytes(_profile, shopTime(tillNow()).toQDateTime(), ::describe(_connection), before, tillLine);
  co_await send(bytes, QStringLiteral("Test page"), true);
}

QCoro::Task<> EscPosPrinter::kickDrawer() {
  // The queue's "not confirmed" only says nothing came back: the pulse went out.
  try {
    co_await _transport->send(drawerKickBytes(_profile), QStringLiteral("Open drawer"));
  } catch (const HardwareException& failure) {
    // Other codes mean the kick itself failed and go on to the caller.
    if (failure.code() != kNotConfirmed) throw;
  }
}

// With confirmed set, as for the test page, success requires a ready printer afterwards. Without
// it, as for receipts, a job the queue could not confirm passes, and only paper out or an open
// cover counts against it.
QCoro::Task<> EscPosPrinter::send(QByteArray bytes, QString jobName, bool confirmed) {
  const DeviceStatus before = co_await _transport->status(_profile);
  // A problem that does not block sending lets the job through, so a mere warning does not hold up
  // a receipt.
  if (before.isProblem() && before.blocksSend) throw statusFailure(before);

  bool unconfirmed = false;
  try {
    co_await _transport->send(std::move(bytes), std::move(jobName));
  } catch (const HardwareException& failure) {
    if (failure.code() != kNotConfirmed || confirmed) throw;
    unconfirmed = true;
  }
  // A receipt the queue took but could not confirm counts as printed, and
  // nothing more can be learnt about it.
  if (unconfirmed) co_return;
  if (!confirmed) {
    co_await checkAfterSend();
    co_return;
  }

  // There are three outcomes: a problem is thrown as itself, ready is success, and anything else,
  // such as unknown, is thrown as not confirmed because nobody can say that the page came out.
  const DeviceStatus after = co_await _transport->status(_profile);
  if (after.isProblem()) throw statusFailure(after);
  if (after.state == DeviceState::ready) co_return;
  throw deviceProblem(DeviceKind::printer, DeviceProblem::notConfirmed, kNotConfirmed,
                      {.detail = saidAfter(QStringLiteral("the test page"), after), .state = DeviceState::unknown});
}

QCoro::Task<> EscPosPrinter::checkAfterSend() {
  DeviceStatus after;
  try {
    after = co_await _transport->status(_profile);
  } catch (...) {
    // The bytes have already gone, so a failed reading is reported but does not turn a sent
    // receipt into an error that might get it printed twice.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("printer status after printing"));
    co_return;
  }
  // These two states can cut a receipt short. Paper out gives the state's name as the code and
  // "After printing the printer said …" as the detail; other states end quietly.
  if (after.state != DeviceState::paperOut && after.state != DeviceState::coverOpen) co_return;
  throw deviceProblem(DeviceKind::printer, DeviceProblem::partPrinted, name(after.state),
                      {.detail = saidAfter(QStringLiteral("printing"), after), .state = after.state});
}

// --- SystemDialogPrinter ---

SystemDialogPrinter::SystemDialogPrinter(PrintWindow printWindow) : _printWindow(std::move(printWindow)) {}

QCoro::Task<DeviceStatus> SystemDialogPrinter::status() {
  co_return statusOf(DeviceState::unknown, QStringLiteral("Prints through the print window"));
}

QCoro::Task<> SystemDialogPrinter::print(QList<ReceiptLine> lines, QString jobName) {
  co_await _printWindow(std::move(lines), std::move(jobName));
}

QCoro::Task<> SystemDialogPrinter::testPage(std::optional<QString> tillLine) {
  const ReceiptTextOptions centred{.center = true};
  QList<ReceiptLine> lines{ReceiptLine(QStringLiteral("Test page"), {.bold = true, .center = true})};
  if (tillLine) lines.append(ReceiptLine(*tillLine, centred));
  lines.append(ReceiptLine(shopNow().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), centred));
  lines.append(ReceiptLine());
  // Characters outside plain ASCII, so the page shows whether they print properly.
  lines.append(ReceiptLine(QStringLiteral("£ € ’ – ·")));
  lines.append(ReceiptLine(QStringLiteral("If you can read this, it works."), centred));
  co_await _printWindow(std::move(lines), QStringLiteral("Test page"));
}

QCoro::Task<> SystemDialogPrinter::kickDrawer() {
  throw deviceProblem(DeviceKind::drawer, DeviceProblem::noPrinterForDrawer, QStringLiteral("no-drawer-port"));
  // Not reached, but it makes the function a coroutine: the exception is then kept in the task and
  // thrown at co_await, not at the call. The unavailable printer's methods end the same way.
  co_return;
}

// --- PracticePrinter ---

PracticePrinter::PracticePrinter(std::shared_ptr<PracticeFaults> faults) : _faults(std::move(faults)) {}

QCoro::Task<DeviceStatus> PracticePrinter::status() {
  const auto fault = faultError(_faults->of(DeviceKind::printer), DeviceKind::printer);
  if (!fault) co_return statusOf(DeviceState::ready, QStringLiteral("Ready"));
  // A fault that carries no state of its own shows as offline.
  co_return statusOf(fault->state().value_or(DeviceState::offline), fault->message());
}

QCoro::Task<> PracticePrinter::pretend(Millis pause, DeviceKind kind) {
  co_await sleepFor(pause);
  // The fault is read after the pause: one set meanwhile applies.
  if (auto fault = faultError(_faults->of(kind), kind)) throw *fault;
}

QCoro::Task<> PracticePrinter::testPage(std::optional<QString>) { co_await pretend(kPrintPause, DeviceKind::printer); }

QCoro::Task<> PracticePrinter::print(QList<ReceiptLine>, QString) {
  co_await pretend(kPrintPause, DeviceKind::printer);
}

// Reads the drawer's fault, not the printer's, so a practice printer that is out of paper still
// opens the drawer.
QCoro::Task<> PracticePrinter::kickDrawer() { co_await pretend(kKickPause, DeviceKind::drawer); }

// --- UnavailablePrinter ---

UnavailablePrinter::UnavailablePrinter(QString describe, HardwareException reason)
    : _describe(std::move(describe)), _reason(std::move(reason)) {}

QCoro::Task<DeviceStatus> UnavailablePrinter::status() { co_return statusOf(DeviceState::offline, _reason.message()); }

QCoro::Task<> UnavailablePrinter::testPage(std::optional<QString>) {
  throw _reason;
  co_return;
}

QCoro::Task<> UnavailablePrinter::print(QList<ReceiptLine>, QString) {
  throw _reason;
  co_return;
}

QCoro::Task<> UnavailablePrinter::kickDrawer() {
  throw _reason;
  co_return;
}

// --- LoggedPrinter ---

LoggedPrinter::LoggedPrinter(std::shared_ptr<TillPrinter> printer, std::shared_ptr<DeviceLog> log)
    : _printer(std::move(printer)), _log(std::move(log)) {}

QCoro::Task<DeviceStatus> LoggedPrinter::status() {
  DeviceStatus status = co_await _printer->status();
  // Reached only when the reading succeeds; an exception from the printer passes through with no
  // status noted.
  _log->noteStatus(LogSource::printer, _printer->describe(), status);
  co_return status;
}

QCoro::Task<> LoggedPrinter::testPage(std::optional<QString> tillLine) {
  auto action = [printer = _printer, tillLine] { return printer->testPage(tillLine); };
  co_await _log->run(LogSource::printer, QStringLiteral("test page"), action, _printer->describe());
}

QCoro::Task<> LoggedPrinter::print(QList<ReceiptLine> lines, QString jobName) {
  // The action captures copies, including a share of the printer, so it does not depend on this
  // wrapper or its arguments.
  auto action = [printer = _printer, lines, jobName] { return printer->print(lines, jobName); };
  co_await _log->run(LogSource::printer, QStringLiteral("print: ") + jobName, action, _printer->describe());
}

QCoro::Task<> LoggedPrinter::kickDrawer() {
  auto action = [printer = _printer] { return printer->kickDrawer(); };
  // Logged under the drawer though the printer does the work, which is why PrinterKickDrawer needs
  // no logging wrapper.
  co_await _log->run(LogSource::drawer, QStringLiteral("open drawer"), action, _printer->describe());
}
