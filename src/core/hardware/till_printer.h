// The receipt printer as the rest of the till sees it: receipts, slips and
// reports print through `print`, and the till also asks it what it is, how it
// is, for a test page and to kick the cash drawer wired to it. The variants:
// the ESC/POS printer over a transport, the print window, the practice printer
// that prints nothing, the printer that cannot be used, and the logging
// wrapper that the device choice always puts around one of them.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log.h"
#include "core/hardware/device_status.h"
#include "core/hardware/hardware_exception.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/printer/logo_cache.h"
#include "core/hardware/printer/printer_profile.h"
#include "core/hardware/transport/printer_connection.h"
#include "core/hardware/transport/printer_transport.h"
#include "keelson/receipt/receipt_line.h"

// The failure of a receipt too long to print whole, once it has printed as far
// as one receipt may: printing it again would cut it at the same place, so
// staff are sent to the receipt design. Code "too-long".
[[nodiscard]] HardwareException receiptTooLong(qsizetype linesLeftOut, qsizetype lines);

class TillPrinter {
 public:
  virtual ~TillPrinter() = default;

  // What and where the printer is, for staff.
  [[nodiscard]] virtual QString describe() const = 0;
  [[nodiscard]] virtual bool canKickDrawer() const = 0;

  // Every operation fails with a HardwareException when the device is at fault.
  virtual QCoro::Task<DeviceStatus> status() = 0;
  virtual QCoro::Task<> testPage(std::optional<QString> tillLine) = 0;
  virtual QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) = 0;
  virtual QCoro::Task<> kickDrawer() = 0;
};

// An ESC/POS printer reached through its connection's transport.
class EscPosPrinter final : public TillPrinter {
 public:
  // Logos come from the process's shared rasters unless a test gives others.
  EscPosPrinter(PrinterConnection connection, PrinterProfile profile, std::shared_ptr<PrinterTransport> transport,
                LogoRaster* logos = nullptr);

  // "Epson TM-T20 · Network: 10.0.0.9".
  [[nodiscard]] QString describe() const override;
  [[nodiscard]] bool canKickDrawer() const override { return true; }
  [[nodiscard]] const PrinterProfile& profile() const { return _profile; }

  QCoro::Task<DeviceStatus> status() override;
  // Confirmed: the page fails unless the printer reads ready afterwards.
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  // A receipt that went out while the paper ran out or the lid opened fails
  // with the "only printed part of it" sentence so the caller can offer it again.
  // One too long to send whole prints as far as it may and fails with a
  // sentence of its own, code "too-long".
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  // A kick the queue could not confirm still counts as done.
  QCoro::Task<> kickDrawer() override;

 private:
  QCoro::Task<> send(QByteArray bytes, QString jobName, bool confirmed);
  QCoro::Task<> checkAfterSend();

  PrinterConnection _connection;
  PrinterProfile _profile;
  std::shared_ptr<PrinterTransport> _transport;
  LogoRaster* _logos;
};

// Prints through the system print window: given the lines and the window's title.
using PrintWindow = std::function<QCoro::Task<>(QList<ReceiptLine> lines, QString title)>;

class SystemDialogPrinter final : public TillPrinter {
 public:
  explicit SystemDialogPrinter(PrintWindow printWindow);

  [[nodiscard]] QString describe() const override { return QStringLiteral("Print window"); }
  [[nodiscard]] bool canKickDrawer() const override { return false; }

  // Always unknown: the print window cannot say.
  QCoro::Task<DeviceStatus> status() override;
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  // There is no drawer port behind a print window.
  QCoro::Task<> kickDrawer() override;

 private:
  PrintWindow _printWindow;
};

// Prints nothing, after a short pause, or fails the way the chosen practice
// fault says.
class PracticePrinter final : public TillPrinter {
 public:
  static constexpr Millis kPrintPause{250};
  static constexpr Millis kKickPause{100};

  explicit PracticePrinter(std::shared_ptr<PracticeFaults> faults);

  [[nodiscard]] QString describe() const override { return QStringLiteral("Practice printer (prints nothing)"); }
  [[nodiscard]] bool canKickDrawer() const override { return true; }

  QCoro::Task<DeviceStatus> status() override;
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  // Obeys the drawer's fault, not the printer's.
  QCoro::Task<> kickDrawer() override;

 private:
  QCoro::Task<> pretend(Millis pause, DeviceKind kind);

  std::shared_ptr<PracticeFaults> _faults;
};

// A printer that cannot be used: everything fails with the reason and its
// status reads offline with the reason's sentence.
class UnavailablePrinter final : public TillPrinter {
 public:
  UnavailablePrinter(QString describe, HardwareException reason);

  [[nodiscard]] QString describe() const override { return _describe; }
  [[nodiscard]] bool canKickDrawer() const override { return false; }
  [[nodiscard]] const HardwareException& reason() const { return _reason; }

  QCoro::Task<DeviceStatus> status() override;
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  QCoro::Task<> kickDrawer() override;

 private:
  QString _describe;
  HardwareException _reason;
};

// Writes one device-log entry per print, test page and kick (a kick under the
// drawer's name), and a status entry when a status reading finds a problem.
class LoggedPrinter final : public TillPrinter {
 public:
  LoggedPrinter(std::shared_ptr<TillPrinter> printer, std::shared_ptr<DeviceLog> log);

  [[nodiscard]] QString describe() const override { return _printer->describe(); }
  [[nodiscard]] bool canKickDrawer() const override { return _printer->canKickDrawer(); }
  [[nodiscard]] const std::shared_ptr<TillPrinter>& wrapped() const { return _printer; }

  QCoro::Task<DeviceStatus> status() override;
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  QCoro::Task<> kickDrawer() override;

 private:
  std::shared_ptr<TillPrinter> _printer;
  std::shared_ptr<DeviceLog> _log;
};
