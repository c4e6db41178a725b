/*
 * Puts a scanned member on the open sale before the scheme has confirmed the code, then corrects
 * or removes that member when the answer comes. A scan passes the code check, the connection check
 * and the payment check, shows the till's held copy, and then waits for identify(). A refusal ends
 * it; other failures there hand the same code to a retry loop that runs on after the scan has
 * returned. The code kept on the sale's member links the steps: an answer counts only while the
 * sale still carries the code it was asked for.
 */
#include "features/sale_screen/session/prk_scanner.h"

#include <QPointer>

#include "features/customers/domain/customer_exception.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

std::optional<std::pair<QString, ToastKind>> prkScanToast(PrkScanResult result) {
  switch (result) {
    case PrkScanResult::onSale:
      return std::nullopt;
    case PrkScanResult::notConnected:
      return std::pair{QStringLiteral("This shop isn\u2019t on Neighbour Perks yet."), ToastKind::info};
    case PrkScanResult::codeRefused:
      return std::pair{QStringLiteral("That code has run out. Ask them to open their app again."), ToastKind::warning};
    case PrkScanResult::paymentStarted:
      return std::pair{QStringLiteral("A payment has been taken, so the customer can\u2019t change now."),
                       ToastKind::warning};
  }
  return std::nullopt;
}

std::optional<PrkMember> OpenSalePrkSale::member() const { return _basket.basket()->member; }

void OpenSalePrkSale::setMember(std::optional<PrkMember> member) { _basket.setMember(std::move(member)); }

bool OpenSalePrkSale::paymentTaken() const { return _payment.state().tendersTaken(); }

QCoro::Task<void> OpenSalePrkSale::chime() { co_await _sound->memberChime(); }

PrkScanner::PrkScanner(std::shared_ptr<PrkRepository> prk, PrkScanSale& sale, QList<Millis> retryAfter, QObject* parent)
    : QObject(parent), _prk(std::move(prk)), _sale(sale), _retryAfter(std::move(retryAfter)) {}

bool PrkScanner::_carries(const QString& code) const {
  const std::optional<PrkMember> member = _sale.member();
  return member && member->code == code;
}

QCoro::Task<PrkScanResult> PrkScanner::scan(QString code) {
  const std::optional<QString> userId = prkUserIdOfCode(code);
  if (!userId) co_return PrkScanResult::codeRefused;
  const bool connected = co_await _prk->connected();
  if (!connected) co_return PrkScanResult::notConnected;
  const std::optional<PrkMember> before = _sale.member();
  // A payment only blocks changing a member who is already there, even by the same code. A sale
  // without one still takes the member, but with prices off.
  if (_sale.paymentTaken() && before) co_return PrkScanResult::paymentStarted;
  const bool rescan = before && before->code.has_value();

  // On the sale at once from the till's own copy; the scheme corrects it later.
  const std::optional<PrkMember> held = co_await _prk->held(*userId);
  PrkMember member;
  member.nickname = held ? held->nickname : QStringLiteral("Neighbour Perks customer");
  member.tier = held ? held->tier : PrkTier::member;
  member.groups = held ? held->groups : QList<QString>{};
  member.balance = held ? held->balance : 0;
  member.memberRef = held ? held->memberRef : std::nullopt;
  member.code = code;
  member.scannedAt = tillNow();
  // A member the till has no copy of starts with prices off, until _answered() brings the real
  // tier and groups.
  member.pricesOn = held.has_value() && !_sale.paymentTaken();
  _sale.setMember(member);

  // The scanner may be destroyed while the scheme is asked, so alive is tested before its members
  // are touched again.
  QPointer<PrkScanner> alive(this);
  try {
    const PrkMember known = co_await _prk->identify(code);
    if (!alive) co_return PrkScanResult::onSale;
    _answered(code, known);
  } catch (const PrkCodeRefused&) {
    // Staff may have scanned someone else during the wait; that other member must stay.
    if (alive && _carries(code)) _sale.setMember(std::nullopt);
    co_return PrkScanResult::codeRefused;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("ask Neighbour Perks about a scan"));
    // Not awaited: the member stays on the sale and the caller gets onSale now, while the retries
    // run in the background.
    if (alive) QCoro::connect(_askAgain(code), this, [] {});
  }
  if (alive && !rescan) QCoro::connect(_chime(), this, [] {});
  co_return PrkScanResult::onSale;
}

void PrkScanner::_answered(const QString& code, const PrkMember& member) {
  const std::optional<PrkMember> current = _sale.member();
  if (!current || current->code != code) return;
  PrkMember::Changes changes;
  changes.nickname = member.nickname;
  changes.balance = member.balance;
  changes.memberRef = member.memberRef;
  // Once a payment is taken the prices of the sale being paid must not change.
  if (!_sale.paymentTaken()) {
    changes.tier = member.tier;
    changes.groups = member.groups;
    changes.pricesOn = true;
  }
  // Built from the member now on the sale, not from the answer, so the code that later checks
  // compare stays in place.
  _sale.setMember(current->copyWith(changes));
}

// With the default pauses it asks 5 seconds after the failed scan, then, if that fails too, 20
// seconds after the second failure. After the last pause it gives up and the member stays as
// shown.
QCoro::Task<void> PrkScanner::_askAgain(QString code) {
  QPointer<PrkScanner> alive(this);
  // A local copy, because the loop must not read the list from a scanner that has gone during a
  // pause.
  const QList<Millis> pauses = _retryAfter;
  for (const Millis pause : pauses) {
    co_await sleepFor(pause);
    if (!alive || !_carries(code)) co_return;
    try {
      const PrkMember known = co_await _prk->identify(code);
      if (alive) _answered(code, known);
      co_return;
    } catch (const PrkCodeRefused&) {
      co_return;
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("ask Neighbour Perks again about a scan"));
    }
    if (!alive) co_return;
  }
}

// Errors end here: the member is already on the sale, so a missing sound must not fail the scan.
QCoro::Task<void> PrkScanner::_chime() {
  try {
    co_await _sale.chime();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("play the Neighbour Perks chime"));
  }
}
