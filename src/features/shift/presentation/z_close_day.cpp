// The Z close's close of the day: the shop-wide close through the cloud, the
// Z report built and stored with this till's shift close, and the retries
// after each way it can fail.
#include "features/shift/presentation/z_close_controller.h"

#include <QQuickItem>

#include "core/bounded_step.h"
#include "core/db/connector/sync_log.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/z_close_shared.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"

using namespace std::chrono_literals;
using zclose_shared::kFinishFallback;
using zclose_shared::otherOf;

namespace {

// The cloud's refusals that the checks can show the reason of.
const QStringList kReloadReasons{QStringLiteral("till_not_connected"), QStringLiteral("x_not_run"),
                                 QStringLiteral("not_master_till"), QStringLiteral("later_day")};

}  // namespace

// --- The close ---

QCoro::Task<> ZCloseController::endOfDay() {
  // Closes without a counting step in between. The pointer turns null when the controller is
  // destroyed during the wait, and no member may be touched after that.
  QPointer<ZCloseController> self(this);
  _step = 2;
  emit stateChanged();
  co_await closeDay();
  if (!self) co_return;
  // Still on step 2 with nothing closed and no failed finish means the close was declined or
  // stopped early, so the checks show again.
  if (!_busy && _step == 2 && !_finishFailed && !_closed) {
    _step = 0;
    emit stateChanged();
  }
}

void ZCloseController::afterFailedClose() {
  if (!_figures) return;
  const bool counted = !countedHere(*_figures).isEmpty();
  _step = counted ? 1 : 0;
  // The new counter is filled from the stored count of this till, so nothing has to be keyed
  // again.
  if (counted && _countedIndex >= 0) makeCounter();
  emit stateChanged();
}

QCoro::Task<> ZCloseController::closeDay() {
  QPointer<ZCloseController> self(this);
  if (_busy || _closed || !_figures) co_return;
  // Copied because _figures can be replaced while this waits: the amounts sent to the cloud, the
  // report and the stored close must all come from the same figures.
  const ZFigures f = *_figures;
  ShiftRepository& shifts = *_inputs.count.shifts;
  const std::optional<Shift> shift = co_await openShift();
  if (!self) co_return;
  if (!shift) co_return;
  // Checked again here, as a sale may have been begun behind the Z since it
  // loaded: closed over it, its lines would be on a closed shift.
  if (_inputs.count.session->saleOpen()) {
    _error = QStringLiteral("Finish this sale first");
    emit stateChanged();
    co_return;
  }

  if (!_confirmed) {
    // Asked only before the Z has started, and only when the figures say this till's X is there:
    // counted, or done where the settings ask for no count.
    const bool askCloud = !_started && (f.ownXCount || (!f.settings.xEndCount && f.ownXDone));
    if (askCloud) {
      const bool missing = co_await boundedStep(QStringLiteral("x report check (cloud)"),
                                                shifts.cloudSaysXMissing(*shift), false, 3s);
      if (!self) co_return;
      if (missing) {
        // Nothing is confirmed or started yet at this point, so another attempt from the checks
        // asks the cloud again.
        _xMissingInCloud = true;
        _step = 0;
        emit stateChanged();
        co_return;
      }
    }
    bool yes = false;
    try {
      yes = co_await _inputs.steps->closeQuestion(QStringLiteral("Do you want to perform end of day?"));
    } catch (...) {
      if (!self) co_return;
      _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"));
      emit stateChanged();
      co_return;
    }
    if (!self) co_return;
    if (!yes) {
      // A "no" leads back to the last till counted, with a new generation for countKey. Where no
      // till is counted here the step is left alone, and endOfDay puts it back to the checks.
      const QList<int> here = countedHere(f);
      if (!here.isEmpty()) {
        _step = 1;
        _countedIndex = here.constLast();
        ++_countGeneration;
        makeCounter();
      }
      emit stateChanged();
      co_return;
    }
    // Kept across attempts, so a retry after a failure does not put the question again while this
    // is set.
    _confirmed = true;
  }
  // A close that came through startCounting has logged this already; one straight from endOfDay
  // has not.
  if (!_started) co_await logZStarted();
  if (!self) co_return;
  // From here on, every way out with the controller still alive has to clear busy again:
  // storeZRefused does it for a refusal, the end of this method for the rest.
  setBusy(true);
  _error.reset();
  _finishFailed = false;
  emit stateChanged();

  // Starts with this till's own shift and later takes in what the cloud closed, without
  // duplicates: own A and an answer of B, A, C give A, B, C.
  QStringList closedShifts{shift->id};
  // The other tills are closed first, as the report and the stored close below depend on which of
  // them the cloud closed. An answer already held from an earlier attempt skips the whole block.
  if (!f.others.isEmpty() && !_storeZClosed) {
    std::exception_ptr refused;
    try {
      // Asked a second time, the cloud skips the tills it closed the first
      // time, and the Z would leave their cash out: an answer kept by an
      // earlier attempt at this Z stands.
      std::optional<StoreZCloseAnswer> kept = co_await shifts.keptStoreZAnswer(*shift);
      if (!self) co_return;
      if (kept) {
        _storeZClosed = kept;
      } else {
        QList<StoreZClose> tills;
        // Index 0 is this till, so the others run from 1 up to and including their number; otherOf
        // takes the one off again.
        for (int i = 1; i <= f.others.size(); ++i) {
          StoreZClose close;
          close.shiftId = otherOf(f, i).shiftId;
          close.countedCashPence = countedOf(f, i);
          close.cashCount = countsOf(f, i);
          close.floatLeftPence = floatLeftOf(f, i);
          tills << close;
        }
        const QString closedBy = counterId();
        const StoreZCloseAnswer answer =
            co_await shifts.closeStoreZ(closeApprovedBy(), tillNow(), closedBy, tills, shift->id);
        // Kept even when the screen has gone meanwhile: the next attempt needs it.
        try {
          co_await shifts.keepStoreZAnswer(*shift, closedBy, answer);
        } catch (...) {
          // Failing to keep the answer does not fail the close: this attempt goes on with the copy
          // in memory.
          reportError(std::current_exception(), std::nullopt, QStringLiteral("keep the shop-wide close's answer"));
        }
        if (!self) co_return;
        _storeZClosed = answer;
      }
    } catch (...) {
      // C++ does not allow co_await inside a catch handler, so the failure is carried out and
      // handled below.
      refused = std::current_exception();
    }
    if (!self) co_return;
    if (refused) {
      co_await storeZRefused(refused);
      co_return;
    }
  }
  if (_storeZClosed) {
    for (const QString& id : _storeZClosed->closed) {
      if (!closedShifts.contains(id)) closedShifts << id;
    }
  }
  // Decided by what was really closed, not by how many tills the shop has: if the cloud closed
  // none of the others, the report covers this till alone.
  const bool wholeShop = closedShifts.size() > 1;

  // Once the report is being built the close runs to its end, even when the
  // screen has gone: what it needs is held here, not in the screen.
  const std::shared_ptr<ShiftReadSources> reports = _inputs.reports;
  const std::shared_ptr<DeviceLog> deviceLog = _inputs.deviceLog;
  const std::shared_ptr<ZCloseSteps> steps = _inputs.steps;
  const std::shared_ptr<CountScreenSession> session = _inputs.count.session;
  const QString closedBy = counterId();
  const std::optional<QString> approvedBy = closeApprovedBy();
  std::optional<PrintedShiftReport> report = _report;
  const bool shiftWasClosed = _shiftClosed;
  try {
    // A report built by an earlier attempt is used again, so a retry stores and prints the same
    // one.
    if (!report) {
      ShiftReadRequest request;
      request.staffId = closedBy;
      request.shiftId = shift->id;
      request.zNumber = f.zNumber;
      request.approvedById = approvedBy;
      request.shiftOpenedAt = shift->openedAt;
      if (!wholeShop) {
        request.countedPence = countedOf(f, 0);
        request.count = countsOf(f, 0);
        request.tillCash = {cashOf(f, 0)};
      } else {
        // Two other tills give the indexes 0, 1 and 2, so three entries with this till first.
        for (int i = 0; i <= f.others.size(); ++i) request.tillCash << cashOf(f, i);
      }
      ShiftReadBuilder builder(*reports, deviceLog.get(), session->till(), f.settings);
      const ShiftTotals figures = wholeShop ? f.shopTotals : f.own;
      const PrintedShiftReport built = co_await builder.build(figures, std::move(request));
      report = built;
      if (self) _report = built;
    }
    // Skipped on a retry once the shift close is stored; only what comes after it is left to do.
    if (!shiftWasClosed) {
      QStringList earlier = co_await shifts.earlierShiftIds(*shift);
      for (const StoreZTill& other : f.others) {
        // A till the cloud did not close keeps its earlier shifts out of this Z as well.
        if (!closedShifts.contains(other.shiftId)) continue;
        for (const QString& id : other.earlierShiftIds) {
          if (!earlier.contains(id)) earlier << id;
        }
      }
      ZClose close;
      close.approvedBy = approvedBy;
      close.closedBy = closedBy;
      // The cash fields stay this till's own even when the report is for the whole shop; the other
      // tills' counts went to the cloud in closeStoreZ.
      close.countedCashPence = countedOf(f, 0);
      close.count = countsOf(f, 0);
      close.earlierShiftIds = earlier;
      close.expectedCashPence = f.own.expectedCashPence();
      close.floatLeftPence = floatLeftOf(f, 0);
      close.storeZShiftIds = closedShifts;
      close.zNumber = f.zNumber;
      close.report = *report;
      co_await shifts.closeShift(*shift, close);
      if (self) _shiftClosed = true;
      // Uses the local copies and comes before the check on self, so the stored close is queued
      // and sent even when the screen has gone.
      session->writeQueued();
      steps->sendNow();
    }
    if (!self) co_return;
    if (!_printed) {
      // Set before printing, so a retry after a failed print finishes without printing a second
      // time.
      _printed = true;
      if (f.settings.zPrint) {
        QQuickItem* over = qobject_cast<QQuickItem*>(parent());
        co_await printBuiltShiftRead(over, *reports, *report);
        if (!self) co_return;
      }
    }
  } catch (...) {
    if (!self) co_return;
    // The built report and the stored close stay remembered, so retryFinish goes on after the last
    // stage that succeeded.
    _finishFailed = true;
    _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"), kFinishFallback);
  }
  if (!self) co_return;
  setBusy(false);
  if (!_finishFailed) {
    finish(true);
    co_return;
  }
  emit stateChanged();
}

QCoro::Task<> ZCloseController::storeZRefused(std::exception_ptr failure) {
  std::optional<QString> detail;
  std::optional<QString> reason;
  std::optional<int> status;
  try {
    // Thrown again only to read its type. A failure that is not an ApiException leaves reason and
    // status empty and so counts as one that can be tried again.
    std::rethrow_exception(failure);
  } catch (const ApiException& api) {
    reason = api.reason();
    status = api.status();
    QString details;
    if (api.details()) details = QString::fromStdString(api.details()->dump());
    detail = QStringLiteral("reason ") + reason.value_or(QStringLiteral("none")) + QStringLiteral(" · ") + details;
  } catch (...) {
  }
  logSyncError(QStringLiteral("store Z refused"), failure, std::nullopt, detail);
  setBusy(false);
  // For these reasons the checks are loaded afresh and shown in place of an error.
  if (reason && kReloadReasons.contains(*reason)) {
    _error.reset();
    _step = 0;
    emit stateChanged();
    co_await reloadTask();
    co_return;
  }
  // A 4xx answer is final except for 401, 408 and 429: 409 stops the close, while 429, 503 or no
  // status at all leave it open to another try.
  const bool forGood = status && *status >= 400 && *status <= 499 && *status != 401 && *status != 408 && *status != 429;
  if (forGood) {
    _stopped = true;
    _error.reset();
  } else {
    // Sends tryAgain down the path that loads the figures and compares the tills before closing
    // again.
    _storeZFailed = true;
    _error = describeError(failure, std::nullopt, QStringLiteral("close the other tills"));
  }
  emit stateChanged();
}

void ZCloseController::tryAgain() {
  if (_busy) return;
  tryAgainTask();
}

QCoro::Task<> ZCloseController::tryAgainTask() {
  QPointer<ZCloseController> self(this);
  if (!_storeZFailed) {
    co_await reloadTask();
    co_return;
  }
  setBusy(true);
  _error.reset();
  emit stateChanged();
  // Held for the comparison below, as loadInto may replace _figures.
  const std::optional<ZFigures> before = _figures;
  bool loadedAgain = false;
  try {
    loadedAgain = co_await loadInto(true);
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), std::nullopt,
                           QStringLiteral("the checks before closing the day"));
  }
  if (!self) co_return;
  // Must come before closeDay, which returns at once while busy is set.
  setBusy(false);
  if (!loadedAgain) {
    emit stateChanged();
    co_return;
  }
  const bool same = before && sameTills(*before, *_figures);
  // The counts belong to the tills as they were. If those changed, the close goes back to the
  // checks instead of sending counts that no longer fit.
  if (!same) {
    _storeZFailed = false;
    _step = 0;
    emit stateChanged();
    co_return;
  }
  emit stateChanged();
  if (clear(*_figures)) co_await closeDay();
}

void ZCloseController::retryFinish() {
  if (_busy || !_finishFailed) return;
  retryFinishTask();
}

QCoro::Task<> ZCloseController::retryFinishTask() {
  QPointer<ZCloseController> self(this);
  co_await closeDay();
  if (!self) co_return;
  // Reached when the new attempt failed before it came to the report; a finish that failed again
  // keeps its step and its error.
  if (!_finishFailed && (_error || _stopped)) afterFailedClose();
}
