/*
 * Runs one till's shift over the shop held in memory: opening it, handing it over, moving cash,
 * taking X reads and closing with a Z. The calls that change the shift write several linked lists
 * and maps of the shared MockStore and then call changed(), while the watch calls give the store a
 * read function that works its value out afresh. Whether an X counts, who took it and which shifts
 * belong to the day are not stored as answers but derived from hand-overs, read times, the journal
 * and trade. The figures come from one free function at the end, which gathers a set of shift ids
 * first and then sums every record that falls in it.
 */
#include "features/shift/data/mock_shift_repository.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include "core/db/connector/sync_log.h"
#include "core/demo/mock_store.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/slip_numbering.h"

namespace {

Shift shiftOf(const DemoShift& shift) {
  return Shift{shift.id, shift.openedBy, shift.openedAt, shift.floatPence, false};
}

// The braces fill fields by position, so the order here must follow the struct. printedReport
// below is the way back: a field carried by only one of the two is lost between storing a report
// and listing it in printedReports.
DemoShiftReport demoReport(const PrintedShiftReport& report) {
  return DemoShiftReport{report.shiftId,   report.z,     report.number,       report.reportNumber, report.printedAt,
                         report.printedBy, report.lines, report.takingsPence, report.width};
}

PrintedShiftReport printedReport(const DemoShiftReport& report) {
  return PrintedShiftReport{report.shiftId,   report.z,     report.number,       report.reportNumber, report.printedAt,
                            report.printedBy, report.lines, report.takingsPence, report.width};
}

// Blank text and no text come out the same, so callers need one test only: "  7 " gives "7", "   "
// gives none.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text->trimmed();
}

// A movement as the till database keeps it: a safe drop without a reason is
// a safe drop deposit, and a blank reference is none.
DemoCashMovement keptMovement(DemoCashMovement movement) {
  if (movement.type == CashMovementType::safeDrop && (!movement.reason || movement.reason->trimmed().isEmpty())) {
    movement.reason = QStringLiteral("Safe drop deposit");
  }
  movement.reference = trimmedOrNone(movement.reference);
  return movement;
}

// The slip note: the reason and the reference on one line.
std::optional<QString> slipNote(CashMovementType type, const std::optional<QString>& reason,
                                const std::optional<QString>& reference) {
  // A safe drop with reason "Evening" and reference " 12 " reads "Evening · Can number 12"; a paid
  // in with the reference alone reads "Reference 12". With neither, the note is none rather than
  // an empty line.
  QStringList parts;
  if (const std::optional<QString> text = trimmedOrNone(reason)) parts << *text;
  if (const std::optional<QString> ref = trimmedOrNone(reference)) {
    parts << (type == CashMovementType::safeDrop ? QStringLiteral("Can number ") : QStringLiteral("Reference ")) + *ref;
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

}  // namespace

MockShiftRepository::MockShiftRepository(std::shared_ptr<MockStore> store, bool training, QString tillId,
                                         int tillNumber)
    : _store(std::move(store)), _training(training), _tillId(std::move(tillId)), _tillNumber(tillNumber) {}

MockShiftRepository::MockShiftRepository(std::shared_ptr<MockStore> store,
                                         std::function<std::optional<QString>()> tillId)
    : MockShiftRepository(std::move(store)) {
  // A delegating constructor can't also initialise members in its list, so the function is set in
  // the body. The till id and number given by the first constructor's defaults stay as the
  // fallback for ownTillId.
  _enrolledTillId = std::move(tillId);
}

QString MockShiftRepository::ownTillId() const {
  // The function is asked on each call, so a till enrolled later is picked up. It is tested first
  // because calling an empty std::function throws; with no function, or no id from it, the fixed
  // id stands in.
  return (_enrolledTillId ? _enrolledTillId() : std::nullopt).value_or(_tillId);
}

// --- The open shift ---

QCoro::Task<std::optional<Shift>> MockShiftRepository::currentShift() {
  if (!_store->activeShift) co_return std::nullopt;
  co_return shiftOf(*_store->activeShift);
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchOpenShift(ShiftListener<std::optional<Shift>> onShift,
                                                                ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  MockStore* store = _store.get();
  // The read goes back to the store each time instead of holding a shift, since openShift,
  // recordHandover and closeShift replace or clear activeShift. It holds a plain pointer, so a
  // watch doesn't keep the store alive.
  std::function<std::optional<Shift>()> read = [store]() -> std::optional<Shift> {
    if (!store->activeShift) return std::nullopt;
    return shiftOf(*store->activeShift);
  };
  // The store's subscription becomes a child of the returned watch, which deletes it when it is
  // itself deleted. The caller must therefore hold on to the watch for as long as it wants news.
  // The other store watches here are tied up in the same way.
  store->watch(std::move(read), std::move(onShift)).release()->setParent(watch.get());
  return watch;
}

QCoro::Task<std::optional<Shift>> MockShiftRepository::cloudOpenShift() { co_return std::nullopt; }

QCoro::Task<Shift> MockShiftRepository::openShift(QString openedBy, std::int64_t floatPence, std::optional<CashCount>,
                                                  std::optional<FloatReason>, std::optional<QString>,
                                                  std::optional<QString>) {
  MockStore& store = *_store;
  // Opening twice is harmless: the shift already open is returned, and the new opener and float
  // are ignored.
  if (store.activeShift) co_return shiftOf(*store.activeShift);
  const DemoShift shift{newId(), openedBy, tillNow(), floatPence};
  // These two maps outlive activeShift. The day's totals and closedTodayIn look up the float and
  // opening time of shifts that have since ended, so every new shift has to be entered here as
  // well.
  store.floatByShift.insert(shift.id, shift.floatPence);
  store.openedAtByShift.insert(shift.id, shift.openedAt);
  store.activeShift = shift;
  store.openShiftId = shift.id;
  store.changed();
  co_return shiftOf(shift);
}

namespace {

std::optional<QString> closedTodayIn(const MockStore& store) {
  // A shift opened before today's shop day began belongs to a day that is over.
  const std::optional<QString>& closed = store.lastClosedShiftId;
  if (!closed) return std::nullopt;
  // A shift whose opening time was never kept still counts as closed today; only a known time
  // before the start of the shop day rules it out. A shift opened on Monday and closed on Tuesday
  // after the new shop day began gives none.
  const auto opened = store.openedAtByShift.constFind(*closed);
  if (opened != store.openedAtByShift.constEnd() && *opened < shopDayStart(tillNow())) return std::nullopt;
  return closed;
}

}  // namespace

QCoro::Task<std::optional<QString>> MockShiftRepository::closedTodayShiftId() { co_return closedTodayIn(*_store); }

std::unique_ptr<ShiftWatch> MockShiftRepository::watchClosedToday(ShiftListener<std::optional<QString>> onClosed,
                                                                  ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  MockStore* store = _store.get();
  std::function<std::optional<QString>()> read = [store] { return closedTodayIn(*store); };
  store->watch(std::move(read), std::move(onClosed)).release()->setParent(watch.get());
  return watch;
}

QCoro::Task<std::optional<std::int64_t>> MockShiftRepository::lastFloatLeftPence() {
  co_return _store->floatLeftAtLastZ;
}

QCoro::Task<std::optional<std::int64_t>> MockShiftRepository::tillFloatPence() { co_return std::nullopt; }

// --- Hand-overs, counts and the Z close ---

QCoro::Task<std::optional<Shift>> MockShiftRepository::recordHandover(Shift shift, std::int64_t expectedCashPence,
                                                                      QString staffId, HandoverOptions options) {
  // The count is always kept; the safe drop, the X count and the change of shift follow from the
  // options. All of them share one `now`, so the next shift opens at the very instant the old one
  // was counted, and strict "later than" tests elsewhere don't take the hand-over for trade.
  MockStore& store = *_store;
  const Instant now = tillNow();
  // A shift closed elsewhere takes no safe drop and opens no next shift; the
  // count is kept and the hand-over refused, as the till database does.
  if (store.closedShiftIds.contains(shift.id)) {
    store.handovers[shift.id].append(
        ShiftHandover{now, options.kind, staffId, std::nullopt, expectedCashPence, options.countedPence});
    // Watchers have to be told before the throw, as nothing after it runs and the count has
    // already been added.
    store.changed();
    throw ShiftClosedElsewhereException();
  }
  store.handovers[shift.id].append(
      ShiftHandover{now, options.kind, staffId, std::nullopt, expectedCashPence, options.countedPence});
  // A drop of zero leaves no movement. The drop is booked on the shift being handed over, not on
  // the one opened below.
  if (options.safeDrop && options.safeDrop->pence > 0) {
    store.cashMovements.append(keptMovement(
        DemoCashMovement{shift.id, staffId, CashMovementType::safeDrop, options.safeDrop->pence, std::nullopt,
                         std::nullopt, options.safeDrop->reference, std::nullopt, std::nullopt, now}));
  }
  // An X without a float left records the hand-over but no XCount, so usableXCount finds nothing
  // to reuse from it.
  if (options.kind == HandoverKind::x && options.floatLeftPence) {
    store.xCounts.insert(shift.id, XCount{*options.floatLeftPence, now});
  }
  // From here on xBy no longer names the person whose hand-over opened this shift, which is what
  // ends the float being due.
  if (options.kind == HandoverKind::float_) store.floatCountedShiftIds.insert(shift.id);

  std::optional<Shift> next;
  if (options.endShift) {
    // The float left wins, then the count, then the expected cash, then the old float. With 10000
    // left out of 25000 counted the next shift starts on 10000; with no count and an expected -200
    // it starts on 0, because the last two are held at zero or more.
    const std::int64_t nextFloat = options.floatLeftPence.value_or(options.countedPence.value_or(
        std::max<std::int64_t>(0, options.shiftExpectedPence.value_or(shift.floatPence))));
    const DemoShift opened{newId(), staffId, now, nextFloat};
    // Only a shift an X count covered carries on into the day's figures; a
    // plain hand-over ends its shift's part of the day.
    const QList<ShiftHandover> counts = store.handovers.value(shift.id);
    // This hand-over was appended above, so an X that ends the shift in the same call counts too.
    // The ids go in the order the shifts ended, and the totals rely on the first being the
    // earliest.
    if (std::any_of(counts.cbegin(), counts.cend(),
                    [](const ShiftHandover& count) { return count.kind == HandoverKind::x; })) {
      store.endedShiftIds.append(shift.id);
    }
    // Marks the shift so that a second hand-over takes the refused branch above and closeShift
    // won't write a Z for it.
    store.closedShiftIds.insert(shift.id);
    // The shift comes from the caller and may not have been entered by openShift. Its figures are
    // filled in only where missing, so values kept at opening are not overwritten.
    if (!store.floatByShift.contains(shift.id)) store.floatByShift.insert(shift.id, shift.floatPence);
    if (!store.openedAtByShift.contains(shift.id)) store.openedAtByShift.insert(shift.id, shift.openedAt);
    store.floatByShift.insert(opened.id, nextFloat);
    store.openedAtByShift.insert(opened.id, now);
    // The new shift remembers who handed over to it. xBy answers with this person until a float
    // count is recorded for the shift.
    store.xByShift.insert(opened.id, staffId);
    // A next float worked out from expected cash or the old float was never counted, so it must
    // not pass for a count.
    if (options.floatLeftPence || options.countedPence) store.xCounts.insert(opened.id, XCount{nextFloat, now});
    store.activeShift = opened;
    store.openShiftId = opened.id;
    next = shiftOf(opened);
  }
  store.changed();
  co_return next;
}

QCoro::Task<std::optional<QString>> MockShiftRepository::recordCashMovement(
    std::int64_t amountPence, std::optional<QString> approvedBy, std::optional<QString> reason, QString shiftId,
    QString staffId, CashMovementType type, CashMovementOptions options) {
  // A shop with no paid-out reasons still pays out: a typed reason says what for.
  const bool typedReason = reason && !reason->trimmed().isEmpty();
  // Both checks come before the first write, so a refused movement leaves no trace in the store.
  // One of category, picked reason, supplier or typed reason is enough for a paid out.
  if (type == CashMovementType::paidOut && !options.expenseCategoryId && !options.reasonId && !options.supplierId &&
      !typedReason) {
    throw ShiftException(QStringLiteral("Pick what the paid out was for."));
  }
  if (type != CashMovementType::noSale && amountPence <= 0) throw ShiftException(QStringLiteral("Enter an amount."));
  MockStore& store = *_store;
  const bool noSale = type == CashMovementType::noSale;
  // Money going in or out makes an earlier count of the drawer stale. A no sale moves no money, so
  // the count stays usable.
  if (!noSale) store.xCounts.remove(shiftId);
  const Instant now = tillNow();
  // A no sale is stored with 0 whatever amount came in, so it can't shift a cash total.
  store.cashMovements.append(
      keptMovement(DemoCashMovement{shiftId, staffId, type, noSale ? 0 : amountPence, options.reasonId, reason,
                                    options.reference, options.expenseCategoryId, options.supplierId, now}));
  std::optional<QString> slipNumber;
  const std::optional<QChar> kind = slipKindOf(type);
  if (_training && kind) {
    // The sequence moves on only when a training till gives this kind of movement a number, so
    // movements without one leave no gap. Outside training the result is none.
    slipNumber = TrainingNumbering(QStringLiteral("P0000"), _tillId, _tillNumber).slip(*kind, ++store.slipSeq);
  }
  if (!noSale) {
    // The slip takes the reason as typed, not the stored movement's, so a safe drop without a
    // reason shows no "Safe drop deposit" on its slip. A no sale gets no slip record.
    store.cashSlips.append(CashSlipRecord{type, amountPence, now, shiftId, staffId, approvedBy,
                                          slipNote(type, reason, options.reference), slipNumber});
  }
  store.changed();
  co_return slipNumber;
}

QCoro::Task<void> MockShiftRepository::closeShift(Shift shift, ZClose close) {
  // Leaving exactly what was counted is allowed: 20000 left of 20000 passes, 20001 is refused.
  // This check and the next come before any write, so a failed close changes nothing.
  if (close.countedCashPence < close.floatLeftPence) {
    throw ShiftException(QStringLiteral("The float left is more than the cash in the till. Check the count."));
  }
  MockStore& store = *_store;
  // Closing again would lose this Z: its report, its count and its number.
  if (store.closedShiftIds.contains(shift.id)) {
    throw ShiftException(QStringLiteral("This shift is already closed, so this Z was not saved."));
  }
  // The shifts this Z has taken in leave the list, or earlierShiftIds would add them to the next
  // day's figures again. Ended shifts the close doesn't name stay for a later Z.
  for (const QString& earlier : close.earlierShiftIds) store.endedShiftIds.removeAll(earlier);
  store.reports.append(demoReport(close.report));
  // The number is stored as given, and nextZNumber offers the one after it.
  store.zNumber = close.zNumber;
  store.lastClosedShiftId = shift.id;
  store.floatLeftAtLastZ = close.floatLeftPence;
  store.closedShiftIds.insert(shift.id);
  // The Z closes the drawer: the till has no open shift until the next is opened.
  if (store.activeShift) store.closedShiftIds.insert(store.activeShift->id);
  store.activeShift.reset();
  store.openShiftId.reset();
  store.changed();
  co_return;
}

// --- X and Z numbers and stored reports ---

QCoro::Task<std::int64_t> MockShiftRepository::nextXNumber() { co_return _store->xNumber + 1; }

QCoro::Task<std::int64_t> MockShiftRepository::nextZNumber() { co_return _store->zNumber + 1; }

QCoro::Task<void> MockShiftRepository::recordXRead(PrintedShiftReport report, bool shiftOpen) {
  MockStore& store = *_store;
  const std::int64_t number = store.xNumber + 1;
  // With xNumber at 4, two reports may both be built as 5. The first is stored and moves xNumber
  // to 5; for the second the next number is 6, so it throws and nothing is stored.
  if (number != report.number) {
    throw StateError(QStringLiteral("X report %1 was built after X report %2 was taken")
                         .arg(report.number)
                         .arg(number)
                         .toStdString());
  }
  store.xNumber = number;
  // Only reads taken with no shift open get a time here, and xDoneSince goes by these times alone.
  // A read during an open shift is numbered and stored but doesn't make the X done.
  if (!shiftOpen) store.xReadTimes.append(tillNow());
  store.reports.append(demoReport(report));
  co_return;
}

QCoro::Task<QList<PrintedShiftReport>> MockShiftRepository::printedReports(Instant since, bool z) {
  QList<PrintedShiftReport> reports;
  for (const DemoShiftReport& report : _store->reports) {
    // A report printed exactly at `since` is included.
    if (report.z == z && report.printedAt >= since) reports << printedReport(report);
  }
  // Newest first; reports with the same time keep the order they were stored in.
  std::stable_sort(reports.begin(), reports.end(),
                   [](const PrintedShiftReport& a, const PrintedShiftReport& b) { return a.printedAt > b.printedAt; });
  co_return reports;
}

// --- Figures ---

QCoro::Task<ShiftTotals> MockShiftRepository::totals(Shift shift, TotalsOptions options) {
  QStringList earlier;
  // Without the day option the list stays empty and only this shift is summed.
  if (options.day) earlier = co_await earlierShiftIds(shift);
  ShiftTotals totals = demoShiftTotals(*_store, shift, earlier, options);
  const QString own = ownTillId();
  // Held sales are counted by till, not by shift, so one held in an earlier shift still shows. It
  // is done here because demoShiftTotals gets the store but not this till's id.
  totals.heldCount = static_cast<int>(std::count_if(_store->heldSales.cbegin(), _store->heldSales.cend(),
                                                    [&own](const DemoHeldSale& held) { return held.tillId == own; }));
  co_return totals;
}

// --- Where the till's day stands ---

QCoro::Task<QStringList> MockShiftRepository::earlierShiftIds(Shift shift) {
  // The order of ending is kept, as demoShiftTotals takes the day's float and start from the first
  // id.
  QStringList ids = _store->endedShiftIds;
  ids.removeAll(shift.id);
  co_return ids;
}

bool MockShiftRepository::tradedSince(const QString& shiftId, Instant at, bool refunds) const {
  const MockStore& store = *_store;
  for (const SaleRecord& sale : store.sales) {
    // The test is strict: something at the same instant as the count or read is taken as covered
    // by it.
    if (sale.shiftId == shiftId && sale.soldAt > at) return true;
  }
  for (const DemoCashMovement& movement : store.cashMovements) {
    // Opening the drawer without a sale is not trade, so it leaves an X valid.
    if (movement.shiftId == shiftId && movement.type != CashMovementType::noSale && movement.at > at) return true;
  }
  // Callers choose whether refunds count: usableXCount passes true and xDoneSince false. A refund
  // after an X therefore leaves the X done but its count unusable.
  if (refunds) {
    for (const ReturnRecord& refund : store.returns) {
      if (refund.shiftId == shiftId && refund.occurredAt > at) return true;
    }
  }
  return false;
}

QCoro::Task<std::optional<XCount>> MockShiftRepository::usableXCount(Shift shift) {
  // A count is reused only if an X read still stands, a count was kept for this very shift, and
  // nothing has been sold, refunded or moved since the count. Failing any of these means counting
  // again.
  if (!co_await xDoneSince(shift)) co_return std::nullopt;
  const auto count = _store->xCounts.constFind(shift.id);
  if (count == _store->xCounts.constEnd()) co_return std::nullopt;
  if (tradedSince(shift.id, count->at, true)) co_return std::nullopt;
  co_return *count;
}

QCoro::Task<bool> MockShiftRepository::xDoneSince(Shift shift) {
  std::optional<Instant> latest;
  for (const Instant at : _store->xReadTimes) {
    // Reads from before the shift opened belong to another shift. Opened at 09:00 with reads at
    // 08:50 and 17:00, the latest is 17:00; a sale at 17:05 then makes the answer false.
    if (at >= shift.openedAt && (!latest || at > *latest)) latest = at;
  }
  if (!latest) co_return false;
  co_return !tradedSince(shift.id, *latest, false);
}

QCoro::Task<std::optional<TillJournalEvent>> MockShiftRepository::unfinishedCount(Shift shift) {
  const QString xStarted = toText(TillJournalEvent::xStarted);
  const QString zStarted = toText(TillJournalEvent::zStarted);
  const QList<DemoShiftEntry>& journal = _store->shiftJournal;
  // Walked from the newest entry back, so the last count started on this shift decides and older
  // ones are never looked at.
  for (auto entry = journal.crbegin(); entry != journal.crend(); ++entry) {
    if (entry->shiftId != shift.id || (entry->event != xStarted && entry->event != zStarted)) continue;
    // A Z start is reported without looking for its end in the hand-overs.
    if (entry->event == zStarted) co_return TillJournalEvent::zStarted;
    // An X start is finished by an X hand-over at the same time or later. Started at 17:00 with an
    // X at 17:04 gives none; with only an X at 13:00, or a float count at 17:04, the X is still
    // unfinished.
    for (const ShiftHandover& handover : _store->handovers.value(shift.id)) {
      if (handover.kind == HandoverKind::x && handover.at >= entry->occurredAt) co_return std::nullopt;
    }
    co_return TillJournalEvent::xStarted;
  }
  co_return std::nullopt;
}

QCoro::Task<bool> MockShiftRepository::cloudSaysXMissing(Shift) { co_return false; }

std::optional<QString> MockShiftRepository::xBy(const QString& shiftId) const {
  const MockStore& store = *_store;
  // A shift opened by a hand-over starts with someone's X behind it, until its float has been
  // counted. After that, only its own hand-overs below decide.
  if (const auto opener = store.xByShift.constFind(shiftId);
      opener != store.xByShift.constEnd() && !store.floatCountedShiftIds.contains(shiftId)) {
    return *opener;
  }
  const QList<ShiftHandover> handovers = store.handovers.value(shiftId);
  // Whichever of X and float count came last settles it; other kinds are passed over. A float
  // count followed by an X names the X's staff, an X followed by a float count gives none.
  for (auto handover = handovers.crbegin(); handover != handovers.crend(); ++handover) {
    if (handover->kind == HandoverKind::x) return handover->staffId;
    if (handover->kind == HandoverKind::float_) return std::nullopt;
  }
  return std::nullopt;
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchFloatDue(QString shiftId, ShiftListener<bool> onDue,
                                                               ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  // The float is due exactly as long as xBy names someone. The read goes through `this`, so the
  // repository must outlive the watch; watchXBy has the same need.
  std::function<bool()> read = [this, shiftId] { return xBy(shiftId).has_value(); };
  _store->watch(std::move(read), std::move(onDue)).release()->setParent(watch.get());
  return watch;
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchXBy(QString shiftId,
                                                          ShiftListener<std::optional<QString>> onStaff,
                                                          ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  std::function<std::optional<QString>()> read = [this, shiftId] { return xBy(shiftId); };
  _store->watch(std::move(read), std::move(onStaff)).release()->setParent(watch.get());
  return watch;
}

// --- The shop-wide Z ---

QCoro::Task<bool> MockShiftRepository::isMasterTill() { co_return true; }

QCoro::Task<int> MockShiftRepository::otherTillCount() { co_return 0; }

QCoro::Task<StoreZStatus> MockShiftRepository::storeZStatus(std::optional<QString>) {
  StoreZStatus status;
  // The number matches the 1 that demoShiftTotals gives this till in a shop-wide Z.
  status.masterNumber = 1;
  co_return status;
}

QCoro::Task<QList<StoreZTill>> MockShiftRepository::storeZTills() { co_return QList<StoreZTill>{}; }

QCoro::Task<StoreZCloseAnswer> MockShiftRepository::closeStoreZ(std::optional<QString>, Instant, QString,
                                                                QList<StoreZClose> tills, QString) {
  StoreZCloseAnswer answer;
  // Each shift asked for is reported as closed, but the store's own shifts are left as they are;
  // only watchers are told.
  for (const StoreZClose& close : tills) answer.closed << close.shiftId;
  _store->changed();
  co_return answer;
}

QCoro::Task<void> MockShiftRepository::keepStoreZAnswer(Shift shift, QString, StoreZCloseAnswer answer) {
  // Answers live in this repository and not in the store, so another repository over the same
  // store won't find them. A second answer for a shift replaces the first.
  _keptAnswers.insert(shift.id, answer);
  co_return;
}

QCoro::Task<std::optional<StoreZCloseAnswer>> MockShiftRepository::keptStoreZAnswer(Shift shift) {
  const auto kept = _keptAnswers.constFind(shift.id);
  if (kept == _keptAnswers.constEnd()) co_return std::nullopt;
  co_return StoreZCloseAnswer(*kept);
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchClosedByStoreZ(
    QString, ShiftListener<std::optional<ClosedByStoreZ>> onClosed, ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  // This read gives none whatever the store holds, so no shift here is ever reported as closed by
  // a shop-wide Z.
  std::function<std::optional<ClosedByStoreZ>()> read = [] { return std::optional<ClosedByStoreZ>(); };
  _store->watch(std::move(read), std::move(onClosed)).release()->setParent(watch.get());
  return watch;
}

QCoro::Task<void> MockShiftRepository::recordClosedByStoreZ(Shift, ClosedByStoreZ) {
  _store->changed();
  co_return;
}

// --- Reasons, tenders, suppliers and settings ---

QList<CashReason> MockStore::*MockShiftRepository::reasonsOf(ReasonKind kind) {
  // The result is a pointer to a member, not a list, so watchList can read the store's current
  // list each time. Paid out leaves the switch and shares the final return.
  switch (kind) {
    case ReasonKind::noSale:
      return &MockStore::noSaleReasons;
    case ReasonKind::noFloat:
      return &MockStore::noFloatReasons;
    case ReasonKind::waste:
      return &MockStore::wastageReasons;
    case ReasonKind::hold:
      return &MockStore::holdReasons;
    case ReasonKind::voidSale:
      return &MockStore::voidReasons;
    case ReasonKind::refund:
      return &MockStore::refundReasons;
    case ReasonKind::paidIn:
      return &MockStore::paidInReasons;
    case ReasonKind::paidOut:
      break;
  }
  return &MockStore::paidOutReasons;
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchList(QList<CashReason> MockStore::*list,
                                                           ShiftListener<QList<CashReason>> onList) {
  auto watch = std::make_unique<ShiftWatch>();
  MockStore* store = _store.get();
  std::function<QList<CashReason>()> read = [store, list] { return store->*list; };
  store->watch(std::move(read), std::move(onList)).release()->setParent(watch.get());
  return watch;
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchReasons(ReasonKind kind, ShiftListener<QList<CashReason>> onList,
                                                              ShiftErrorListener) {
  return watchList(reasonsOf(kind), std::move(onList));
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchHiddenTenders(ShiftListener<QSet<TenderKind>> onSet,
                                                                    ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  std::function<QSet<TenderKind>()> read = [this] { return _store->hiddenTenders; };
  _store->watch(std::move(read), std::move(onSet)).release()->setParent(watch.get());
  return watch;
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchVoucherTender(ShiftListener<VoucherTender> onTender,
                                                                    ShiftErrorListener) {
  // The listener is called once, before this method returns, so the caller must be ready for it
  // before it holds the watch. The watch itself carries no subscription.
  onTender(VoucherTender{QStringLiteral("Voucher"), true});
  return std::make_unique<ShiftWatch>();
}

std::unique_ptr<ShiftWatch> MockShiftRepository::watchSuppliers(ShiftListener<QList<TillSupplier>> onList,
                                                                ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  MockStore* store = _store.get();
  std::function<QList<TillSupplier>()> read = [store] { return store->suppliers; };
  store->watch(std::move(read), std::move(onList)).release()->setParent(watch.get());
  return watch;
}

QCoro::Task<TillSupplier> MockShiftRepository::addSupplier(std::optional<QString>, QString name, QString) {
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  // Outer blanks go and inner runs become one space, so "  fresh   fruit " is kept as "fresh
  // fruit" and compares equal however it was spaced.
  const QString cleaned = name.trimmed().replace(kSpaces, QStringLiteral(" "));
  if (cleaned.isEmpty()) throw ShiftException(QStringLiteral("Type the supplier’s name."));
  MockStore& store = *_store;
  for (const TillSupplier& kept : store.suppliers) {
    // A name already kept, whatever its case, returns that supplier with its old id and spelling,
    // and nothing is added.
    if (kept.name.compare(cleaned, Qt::CaseInsensitive) == 0) co_return kept;
  }
  // The number follows the size of the list, not the place after sorting: with three kept, the new
  // one is sup-4 even if its name sorts first.
  const TillSupplier added{QStringLiteral("sup-%1").arg(store.suppliers.size() + 1), cleaned};
  QList<TillSupplier> suppliers = store.suppliers;
  suppliers.append(added);
  // The order is case-sensitive, unlike the match above: names starting with a capital A to Z come
  // before those starting with a small a to z.
  std::stable_sort(suppliers.begin(), suppliers.end(),
                   [](const TillSupplier& a, const TillSupplier& b) { return a.name < b.name; });
  store.suppliers = suppliers;
  store.changed();
  co_return added;
}

QCoro::Task<CashCounting> MockShiftRepository::cashCounting() { co_return CashCounting::standard(currency().code); }

std::unique_ptr<ShiftWatch> MockShiftRepository::watchTillSettings(ShiftListener<TillSettings> onSettings,
                                                                   ShiftErrorListener) {
  auto watch = std::make_unique<ShiftWatch>();
  MockStore* store = _store.get();
  std::function<TillSettings()> read = [store] { return store->tillSettings; };
  store->watch(std::move(read), std::move(onSettings)).release()->setParent(watch.get());
  return watch;
}

// --- The figures of the demo store ---

namespace {

// The staff of the figures, in order of first appearance.
struct StaffList {
  // A QHash has no useful order, so the ids are listed apart in the order they first turned up.
  QStringList order;
  QHash<QString, StaffFigures> figures;

  StaffFigures& of(const QString& staffId) {
    // New staff must be entered before the lookup: operator[] alone would make an entry without a
    // staffId and missing from `order`. The reference holds only until the next call, since adding
    // to a QHash can move its entries.
    if (!figures.contains(staffId)) {
      order << staffId;
      figures.insert(staffId, StaffFigures{.staffId = staffId});
    }
    return figures[staffId];
  }
};

// What a money move is called: the expense category, else the reason staff
// picked, else the reason typed, else the kind of move.
QString moveName(const MockStore& store, const DemoCashMovement& movement) {
  // An id that matches nothing falls through to the next choice, so a deleted category still
  // leaves the move with a name.
  if (movement.expenseCategoryId) {
    for (const ExpenseCategory& category : store.expenseCategories) {
      if (category.id == *movement.expenseCategoryId) return category.name;
    }
  }
  if (movement.reasonId) {
    // Both lists are searched whatever the kind of movement, paid in first.
    for (const QList<CashReason>* reasons : {&store.paidInReasons, &store.paidOutReasons}) {
      for (const CashReason& reason : *reasons) {
        if (reason.id == *movement.reasonId) return reason.name;
      }
    }
  }
  if (movement.reason && !movement.reason->isEmpty()) return *movement.reason;
  return labelOf(movement.type);
}

int itemsOf(const SaleRecord& sale) {
  int items = 0;
  for (const SaleLineRecord& line : sale.lines) {
    // A line with a parent is part of another line and would count the same item twice: a line of
    // 2 with an attached line of 2 makes 2 items.
    if (!line.parentLineId) items += line.quantity;
  }
  return items;
}

}  // namespace

ShiftTotals demoShiftTotals(const MockStore& store, const Shift& shift, const QStringList& earlierIds,
                            const TotalsOptions& options) {
  // --- The set of shifts ---
  QStringList earlier = earlierIds;
  if (options.sameDayOnly) {
    // The day is the one the shift was opened in, not today, so the result stays the same when
    // asked for later. An earlier shift with no kept opening time falls back to this shift's and
    // so stays in.
    const Instant dayStart = shopDayStart(shift.openedAt);
    QStringList kept;
    for (const QString& id : earlier) {
      if (store.openedAtByShift.value(id, shift.openedAt) >= dayStart) kept << id;
    }
    earlier = kept;
  }
  // Two sets are kept apart: ownIds is this till alone, for hand-overs and its takings, and allIds
  // adds the other tills of a shop-wide Z, for everything filtered just below.
  const QStringList ownIds = QStringList{shift.id} + earlier;
  QStringList allIds = ownIds;
  for (const StoreZTill& other : options.others) allIds += QStringList{other.shiftId} + other.earlierShiftIds;
  const QSet<QString> set(allIds.cbegin(), allIds.cend());

  QList<SaleRecord> sales;
  for (const SaleRecord& sale : store.sales) {
    if (set.contains(sale.shiftId)) sales << sale;
  }
  QList<ReturnRecord> refunds;
  for (const ReturnRecord& refund : store.returns) {
    if (set.contains(refund.shiftId)) refunds << refund;
  }
  QList<DemoCashMovement> movements;
  for (const DemoCashMovement& movement : store.cashMovements) {
    if (set.contains(movement.shiftId)) movements << movement;
  }
  auto byTime = [](const auto& a, const auto& b) { return a.at < b.at; };

  ShiftTotals totals;
  totals.voucherName = QStringLiteral("Voucher");
  totals.floatPence = shift.floatPence;
  Instant start = shift.openedAt;
  // The day's float is the first shift's, not a sum, because later floats are cash already in the
  // drawer. With floats of 10000 and then 12000 the day starts on 10000. openedAt is set only when
  // the day reaches back before this shift.
  if (!earlier.isEmpty()) {
    totals.floatPence = store.floatByShift.value(earlier.first(), shift.floatPence);
    start = store.openedAtByShift.value(earlier.first(), shift.openedAt);
    totals.openedAt = start;
  }
  // Other tills have drawers of their own, so their floats do add up: the float of their day where
  // known, else that of their shift.
  for (const StoreZTill& other : options.others) totals.floatPence += other.dayFloatPence.value_or(other.floatPence);

  // --- Sales and refunds ---
  for (const SaleRecord& sale : sales) {
    ++totals.salesCount;
    totals.salesPence += sale.totalPence;
    for (const PaymentRecord& payment : sale.payments) {
      // The whole sale counts in salesPence, while only these three methods are split out, so the
      // three need not add up to the sales.
      if (payment.method == PaymentMethod::cash) totals.cashPence += payment.amountPence;
      if (payment.method == PaymentMethod::card) totals.cardPence += payment.amountPence;
      if (payment.method == PaymentMethod::voucher) totals.voucherPence += payment.amountPence;
      if (payment.cashbackPence > 0) {
        totals.cashbackPence += payment.cashbackPence;
        ++totals.cashbackCount;
      }
    }
  }
  for (const ReturnRecord& refund : refunds) {
    ++totals.refundsCount;
    totals.refundsPence += refund.totalPence;
    // A refund paid in two cash parts adds both amounts but is one cash refund, hence the flag and
    // the count after the loop.
    bool cash = false;
    for (const PaymentRecord& payment : refund.payments) {
      if (payment.method == PaymentMethod::cash) {
        totals.cashRefundedPence += payment.amountPence;
        cash = true;
      }
      if (payment.method == PaymentMethod::card) totals.cardRefundedPence += payment.amountPence;
      if (payment.method == PaymentMethod::voucher) totals.voucherRefundedPence += payment.amountPence;
    }
    if (cash) ++totals.cashRefundsCount;
  }

  // --- The drawer ---
  for (const DemoCashMovement& movement : movements) {
    switch (movement.type) {
      case CashMovementType::paidIn:
        totals.paidInPence += movement.amountPence;
        break;
      case CashMovementType::paidOut:
        totals.paidOutPence += movement.amountPence;
        break;
      case CashMovementType::safeDrop:
        totals.safeDropPence += movement.amountPence;
        ++totals.safeDropCount;
        break;
      case CashMovementType::floatTopUp:
        totals.floatTopUpPence += movement.amountPence;
        break;
      case CashMovementType::noSale:
        ++totals.noSaleCount;
        break;
    }
  }
  // This sorted copy is used again below for no sales, where it decides the order in which staff
  // join the list.
  QList<DemoCashMovement> inTimeOrder = movements;
  std::stable_sort(inTimeOrder.begin(), inTimeOrder.end(), byTime);
  for (const DemoCashMovement& movement : inTimeOrder) {
    // A payment to a supplier is listed apart from the other money moves, but it is already in
    // paidOutPence from the switch above. An unknown supplier id keeps the plain word "Supplier".
    if (movement.type == CashMovementType::paidOut && movement.supplierId) {
      QString supplier = QStringLiteral("Supplier");
      for (const TillSupplier& kept : store.suppliers) {
        if (kept.id == *movement.supplierId) supplier = kept.name;
      }
      totals.suppliersPaid << SupplierPaid{movement.at,        supplier, movement.amountPence,
                                           movement.reference, {},       movement.staffId};
      continue;
    }
    const bool paidIn = movement.type == CashMovementType::paidIn;
    const bool safeDrop = movement.type == CashMovementType::safeDrop;
    // Float top-ups and no sales show in the totals only, not in the list of moves.
    if (!paidIn && !safeDrop && movement.type != CashMovementType::paidOut) continue;
    totals.moneyMoves << MoneyMove{
        movement.at, movement.reference, paidIn, moveName(store, movement), movement.amountPence, safeDrop};
  }
  for (const QString& id : ownIds) {
    // Each hand-over is taken as a copy, so filling in who sold next doesn't write to the store.
    for (ShiftHandover handover : store.handovers.value(id)) {
      // Who sold next: the first sale of the day after the count.
      std::optional<Instant> first;
      for (const SaleRecord& sale : sales) {
        // The sales aren't sorted yet, so the earliest after the count is searched for. With a
        // count at 13:00 and sales at 12:50, 13:10 and 13:05, the seller at 13:05 is taken. With
        // no later sale nextStaffId stays as stored.
        if (sale.soldAt > handover.at && (!first || sale.soldAt < *first)) {
          first = sale.soldAt;
          handover.nextStaffId = sale.staffId;
        }
      }
      totals.handovers << handover;
    }
  }
  std::stable_sort(totals.handovers.begin(), totals.handovers.end(), byTime);

  // --- Per member of staff ---
  {
    // Staff join the list as the till database lists them: sellers by their
    // first sale, then those with refunds, no sales and wastage.
    StaffList staff;
    QList<SaleRecord> salesInTimeOrder = sales;
    std::stable_sort(salesInTimeOrder.begin(), salesInTimeOrder.end(),
                     [](const SaleRecord& a, const SaleRecord& b) { return a.soldAt < b.soldAt; });
    // Gross sales are kept beside the figures, as they are needed only for the net amount at the
    // end.
    QHash<QString, Pence> salesPence;
    for (const SaleRecord& sale : salesInTimeOrder) {
      StaffFigures& figures = staff.of(sale.staffId);
      ++figures.sales;
      salesPence[sale.staffId] += sale.totalPence;
    }
    for (const ReturnRecord& refund : refunds) {
      StaffFigures& figures = staff.of(refund.staffId);
      // Refunds are split by whether they name the sale they came from, and each one falls on the
      // person who gave the refund, not on the seller.
      if (refund.originalSaleId) {
        ++figures.receipt;
        figures.receiptPence += refund.totalPence;
      } else {
        ++figures.none;
        figures.nonePence += refund.totalPence;
      }
    }
    for (const DemoCashMovement& movement : inTimeOrder) {
      if (movement.type == CashMovementType::noSale) ++staff.of(movement.staffId).noSales;
    }
    for (const DemoShiftEntry& entry : store.shiftJournal) {
      // The journal covers all shifts and events, so both are filtered here.
      if (!set.contains(entry.shiftId) || entry.event != QLatin1String("wastage")) continue;
      StaffFigures& figures = staff.of(entry.staffId);
      figures.wastage += static_cast<int>(entry.quantity);
      figures.wastagePence += entry.amountPence;
    }
    // Every seller was entered in the first pass over the sales, so this one can't change the
    // order of the staff.
    for (const SaleRecord& sale : sales) {
      StaffFigures& figures = staff.of(sale.staffId);
      for (const SaleLineRecord& line : sale.lines) {
        if (line.parentLineId) continue;
        // A line with a typed price can also count as reduced or raised below. Those two exclude
        // each other, as one needs the list price to be missing and the other needs it to be
        // there.
        if (line.openPrice) {
          ++figures.typed;
          figures.typedPence += line.totalPence;
        }
        if (line.discountSource == QLatin1String("price") && !line.listPricePence) {
          ++figures.reduced;
          figures.reducedPence += line.discountPence;
        }
        if (line.listPricePence) {
          ++figures.raised;
          // Compared with the list price for the same quantity. A quantity of 3 with no
          // quantityMilli is passed as 3000; if that comes to 600 at list price and the line total
          // is 750, the line adds 150.
          figures.raisedPence +=
              line.totalPence - priceOf(*line.listPricePence, line.quantityMilli.value_or(line.quantity * 1000LL));
        }
      }
    }
    for (const QString& id : staff.order) {
      StaffFigures figures = staff.figures.value(id);
      // Sales of 5000 with refunds of 700 and 300 leave 4000. Someone who only gave refunds has no
      // sales entry, reads as 0 and ends below zero.
      figures.netPence = salesPence.value(id) - figures.receiptPence - figures.nonePence;
      totals.staff << figures;
    }
  }

  // --- Takings per till of a shop-wide Z ---
  if (!options.others.isEmpty()) {
    // `till` is passed by value, so each call fills a fresh copy. Refunds lower the pence but not
    // the number of sales.
    auto takings = [&store](TillTakings till, const QStringList& shifts) {
      for (const SaleRecord& sale : store.sales) {
        if (!shifts.contains(sale.shiftId)) continue;
        ++till.sales;
        till.pence += sale.totalPence;
      }
      for (const ReturnRecord& refund : store.returns) {
        if (shifts.contains(refund.shiftId)) till.pence -= refund.totalPence;
      }
      return till;
    };
    // This till comes first as number 1, with its own shifts only; each other till is then summed
    // over its own shift ids, so no sale is shown under two tills.
    totals.tills << takings(TillTakings{1, shift.openedBy, std::nullopt, 0, 0}, ownIds);
    for (const StoreZTill& other : options.others) {
      totals.tills << takings(TillTakings{other.number, other.openedBy.value_or(QString()), other.openedByName, 0, 0},
                              QStringList{other.shiftId} + other.earlierShiftIds);
    }
  }

  // --- The printed report's extra figures ---
  if (options.slip) {
    QMap<QString, PaymentTaken> payments;  // by method name, as the report lists them
    for (const SaleRecord& sale : sales) {
      // Only parts with money in them make a split. A sale of 1000 paid 600 in cash and 400 by
      // card adds 600 and 400 to the splitPence of their methods; with 1000 in cash and a card
      // part of 0 there is no split.
      const auto paid = std::count_if(sale.payments.cbegin(), sale.payments.cend(),
                                      [](const PaymentRecord& payment) { return payment.amountPence != 0; });
      for (const PaymentRecord& payment : sale.payments) {
        if (payment.amountPence == 0) continue;
        PaymentTaken& taken = payments[toText(payment.method)];
        taken.method = toText(payment.method);
        ++taken.count;
        taken.pence += payment.amountPence;
        if (paid > 1) taken.splitPence += payment.amountPence;
      }
    }
    totals.paymentsTaken = payments.values();

    QMap<int, HourTakings> hours;
    QSet<QDate> days;
    // Sales and refunds share these rows, so a refund can open an hour without a sale. Hours are
    // clock hours in shop time: 14:05 and 14:50 both go to 14, and so does 14:20 on another day,
    // which is why the days are counted alongside.
    auto hourOf = [&hours, &days](Instant at) -> HourTakings& {
      const ShopDateTime local = shopTime(at);
      const auto sinceMidnight = local.wall - std::chrono::floor<std::chrono::days>(local.wall);
      const int hour = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(sinceMidnight).count());
      days.insert(local.date());
      HourTakings& takings = hours[hour];
      takings.hour = hour;
      return takings;
    };
    for (const SaleRecord& sale : sales) {
      HourTakings& takings = hourOf(sale.soldAt);
      takings.items += itemsOf(sale);
      takings.pence += sale.totalPence;
    }
    for (const ReturnRecord& refund : refunds) hourOf(refund.occurredAt).refundPence += refund.totalPence;
    totals.hours = hours.values();
    // Held at one or more, so a shift with no trade doesn't report zero days.
    totals.hourDays = std::max(1, static_cast<int>(days.size()));

    ReportTallies tallies;
    for (const SaleRecord& sale : sales) {
      // Savings are added up per sale first, so a sale with two promotion lines counts as one
      // promotion sale with both amounts.
      Pence saved = 0;
      for (const SaleLineRecord& line : sale.lines) {
        if (!line.parentLineId && line.discountSource == QLatin1String("promotion") && line.discountPence > 0) {
          saved += line.discountPence;
        }
      }
      if (saved > 0) {
        ++tallies.promotionSales;
        tallies.promotionPence += saved;
      }
    }
    // With other tills in the set, xCount keeps the value ReportTallies starts with.
    if (options.others.isEmpty()) {
      QStringList xShifts = ownIds;
      // With the day option the earlier shifts are already in ownIds, and adding them again would
      // count their X hand-overs twice. Without it totals passes none, so the ended shifts are
      // added here and the count still covers them.
      if (!options.day) {
        for (const QString& id : store.endedShiftIds) {
          if (id != shift.id) xShifts << id;
        }
      }
      int xCount = 0;
      for (const QString& id : xShifts) {
        for (const ShiftHandover& handover : store.handovers.value(id)) {
          if (handover.kind == HandoverKind::x) ++xCount;
        }
      }
      tallies.xCount = xCount;
    }
    totals.tallies = tallies;
  }
  return totals;
}
