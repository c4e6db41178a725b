/*
 * Builds the X or Z report from the shift's totals and prints it. build fixes the print time, has
 * lines gather the surrounding details and lay them out through shiftRead, then adds the report
 * number and turns each line into its stored form. printBuiltShiftRead reads that form back, so it
 * needs the record but not the builder. Failing to read the shop details for the layout ends the
 * build; other failed reads are reported and a default stands in. The builder's fields are used
 * after awaits, so the builder and its sources have to outlive a running build.
 */
#include "features/shift/presentation/shift_read_builder.h"

#include <QPointer>

#include <utility>

#include "core/hardware/device_log.h"
#include "features/shift/domain/card_problems.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/shift_report/shift_read.h"
#include "keelson/widgets/toasts.h"

namespace {

constexpr int kReportWidth = 42;

// Has to be called inside a catch block, since current_exception is empty elsewhere.
void reported(const QString& where) { reportError(std::current_exception(), std::nullopt, where); }

// The X or the Z choices of the settings: the sections and their order, the
// shop details at the head and the money lines left out.
void chooseSections(ShiftReadOptions& options, const TillSettings& settings, bool z) {
  if (z) {
    options.sections = settings.zSections;
    options.order = settings.zSectionOrder;
    options.shopDetails = settings.zShopDetails;
    options.hidden = settings.zMoneyHidden;
  } else {
    options.sections = settings.xSections;
    options.order = settings.xSectionOrder;
    options.shopDetails = settings.xShopDetails;
    options.hidden = settings.xMoneyHidden;
  }
  options.safeDropLimitPence = settings.safeDropLimitPence;
}

// build and lines both call this with the same values, so the report number and the layout agree
// on the opening time.
Instant openingTime(const ShiftTotals& totals, const ShiftReadRequest& request, Instant printedAt) {
  if (totals.openedAt) return *totals.openedAt;
  return request.shiftOpenedAt.value_or(printedAt);
}

}  // namespace

ShiftReadBuilder::ShiftReadBuilder(ShiftReadSources& sources, DeviceLog* deviceLog, std::optional<TillIdentity> till,
                                   std::optional<TillSettings> settings)
    : _sources(sources), _deviceLog(deviceLog), _till(std::move(till)), _settings(std::move(settings)) {}

// A till without a log and a log that cannot be read both count as 0, so the report is still made.
QCoro::Task<int> ShiftReadBuilder::cardProblems(Instant since) {
  if (!_deviceLog) co_return 0;
  // The day files, not the log's memory: after a restart memory holds only
  // what happened since, and the shift's problems are in the files.
  try {
    const std::vector<DeviceLogEntry> stored = co_await _deviceLog->stored();
    co_return cardProblemCount(cardMachineEntriesSince(stored, since));
  } catch (...) {
    reported(QStringLiteral("card problems for the X or Z"));
  }
  co_return 0;
}

QCoro::Task<ReceiptLines> ShiftReadBuilder::lines(ShiftTotals totals, ShiftReadRequest request, Instant printedAt) {
  ReceiptShop shop = co_await _sources.receiptShop();
  // The design's logo is fetched just when the shop details carry none, so the shop's own logo
  // wins.
  if (shop.logoUrl.value_or(QString()).isEmpty()) {
    try {
      const std::optional<QString> logo = co_await _sources.designLogo();
      if (logo && !logo->isEmpty()) shop.logoUrl = logo;
    } catch (...) {
      reported(QStringLiteral("the logo for the X or Z"));
    }
  }
  const Instant openedAt = openingTime(totals, request, printedAt);

  QHash<QString, QString> names;
  if (_till && !_till->site.id.isEmpty()) {
    try {
      names = co_await _sources.staffNames(_till->site.id);
    } catch (...) {
      reported(QStringLiteral("staff names for the X or Z"));
    }
  }
  const int problems = co_await cardProblems(openedAt);
  bool cardWaiting = false;
  try {
    cardWaiting = co_await _sources.cardPaymentWaiting();
  } catch (...) {
    reported(QStringLiteral("card payment check for the X or Z"));
  }

  // The Z number alone decides the kind: when it is given the report is a Z, even if an X number
  // is there too.
  const bool z = request.zNumber.has_value();
  ShiftReadOptions options;
  options.countsAtX = request.countsAtX;
  options.expectedAtCountPence = request.expectedAtCountPence;
  if (request.count) {
    QMap<qint64, int> pieces;
    for (auto it = request.count->cbegin(); it != request.count->cend(); ++it) pieces.insert(it.key(), it.value());
    options.denominationCounts = pieces;
  }
  options.openedAt = openedAt;
  options.shiftOpen = request.shiftOpen;
  options.shop = shop;
  const QString cashier = names.value(request.staffId).trimmed();
  if (!cashier.isEmpty()) options.runBy = cashier;
  options.staffNames = names;
  options.tillCash = request.tillCash;
  // 1 stands in when there is no till identity. build uses the same fallback for the report
  // number, so the two have to change together.
  options.tillNumber = _till ? _till->tillNumber : 1;
  options.training = _till && _till->training;
  options.xNumber = request.xNumber;
  options.zNumber = request.zNumber;
  if (_settings) chooseSections(options, *_settings, z);
  std::optional<QString> approver;
  if (request.approvedById) {
    // An approval is kept even when the name is unknown, as "Staff"; a cashier without a name is
    // left out instead.
    const QString name = names.value(*request.approvedById).trimmed();
    approver = name.isEmpty() ? QStringLiteral("Staff") : name;
  }
  co_return shiftRead(totals, approver, printedAt, cardWaiting, problems, request.countedPence, options);
}

QCoro::Task<PrintedShiftReport> ShiftReadBuilder::build(ShiftTotals totals, ShiftReadRequest request) {
  // Taken once, so the layout, the opening time fallback and the record share the same moment.
  const Instant printedAt = tillNow();
  const ReceiptLines built = co_await lines(totals, request, printedAt);
  std::optional<QString> shopCode;
  // The shop details are read again for the code. A failure here costs the code, not the report
  // already laid out.
  try {
    const ReceiptShop shop = co_await _sources.receiptShop();
    shopCode = shop.shopCode;
  } catch (...) {
    reported(QStringLiteral("shop code for the report number"));
  }
  PrintedShiftReport report;
  report.shiftId = request.shiftId;
  report.z = request.zNumber.has_value();
  // Z number 7 gives 7; X number 3 without a Z number gives 3; with neither it is 0.
  report.number = request.zNumber ? *request.zNumber : request.xNumber.value_or(0);
  report.reportNumber = readNumber(openingTime(totals, request, printedAt), _till ? _till->tillNumber : 1, shopCode,
                                   request.xNumber, request.zNumber, _till && _till->training);
  report.printedAt = printedAt;
  report.printedBy = request.staffId;
  for (const ReceiptLine& line : built) report.lines.append(line.toPrinted());
  report.takingsPence = totals.netSalesPence();
  report.width = kReportWidth;
  co_return report;
}

QCoro::Task<bool> printBuiltShiftRead(QQuickItem* context, ShiftReadSources& sources, PrintedShiftReport report,
                                      std::optional<QString> printFailedNote) {
  // A print started without a screen (a step run from the session) never
  // loses it; one whose screen has gone stops.
  const bool given = context != nullptr;
  QPointer<QQuickItem> screen(context);
  ReceiptLines lines;
  for (const nlohmann::ordered_json& line : report.lines) lines.append(ReceiptLine::fromPrinted(line));
  const QString title = (report.z ? QStringLiteral("Z ") : QStringLiteral("X ")) + report.reportNumber;
  const bool printed = co_await sources.printLines(screen.data(), std::move(lines), title);
  // When the screen has gone, the outcome is still returned but no toast is tried. A print started
  // without a screen also shows none, so its caller learns of a failure from the return value.
  if (given && !screen) co_return printed;
  if (!printed && printFailedNote && screen) showToast(screen.data(), *printFailedNote, ToastKind::warning);
  co_return printed;
}
