/*
 * Trims what a card service answered to what may be recorded, turns payment results into log text,
 * and runs charges on the unlinked, practice and logging machines. The practice machine ties its
 * calls together by reference: cancel() leaves a request that a charge picks up after its wait,
 * and each result a charge returns is kept for recover(). The logging wrapper sends charge,
 * recover and cancel through the device log's run(), then adds a failed entry when a returned
 * result is not approved.
 */
#include "core/hardware/card_terminal.h"

#include <QStringList>

#include "core/hardware/device_log_entry.h"

namespace {

DeviceStatus statusOf(DeviceState state, QString message) {
  DeviceStatus status;
  status.state = state;
  status.message = std::move(message);
  return status;
}

}  // namespace

namespace card_answer {

// Reads from the end and stops at four digits, so "4111 1111 1111 1234" gives "1234" and
// separators are passed over. A masked "**** 12" has only two digits and gives none.
std::optional<QString> last4(const std::optional<QString>& given) {
  if (!given) return std::nullopt;
  QString digits;
  for (auto it = given->crbegin(); it != given->crend() && digits.size() < 4; ++it) {
    // isDigit() also accepts digits of other scripts; the bound keeps ASCII ones only. Prepending
    // restores the reading order that the backward walk reverses.
    if (it->isDigit() && it->unicode() < 128) digits.prepend(*it);
  }
  if (digits.size() < 4) return std::nullopt;
  return digits;
}

// Length is measured after trimming, so surrounding blanks neither count towards `most` nor reach
// the records.
std::optional<QString> identifier(const std::optional<QString>& given, qsizetype most) {
  if (!given) return std::nullopt;
  const QString text = given->trimmed();
  // A provider's reference is its own opaque text, often a UUID, whose digit
  // groups the logs' redaction would read as a card number written in groups;
  // refused is only one that holds a card number written out whole.
  if (text.isEmpty() || text.size() > most || holdsWholeCardNumber(text)) return std::nullopt;
  return text;
}

std::optional<QString> words(const std::optional<QString>& given, qsizetype most) {
  if (!given) return std::nullopt;
  // Card numbers go before the cut, which could leave one too short to be found.
  return redact(*given).left(most);
}

}  // namespace card_answer

QString name(CardOutcome outcome) {
  switch (outcome) {
    case CardOutcome::approved:
      return QStringLiteral("approved");
    case CardOutcome::declined:
      return QStringLiteral("declined");
    case CardOutcome::cancelled:
      return QStringLiteral("cancelled");
    case CardOutcome::unknown:
      return QStringLiteral("unknown");
    case CardOutcome::unconfirmed:
      return QStringLiteral("unconfirmed");
  }
  // Reached only by a value outside the enum. With no default case, a compiler can warn when a new
  // outcome is left out above.
  return {};
}

// The staff message is not among the pairs; logResult() puts it in the log entry's own message
// field.
QList<QPair<QString, QString>> CardResult::toLog() const {
  QList<QPair<QString, QString>> pairs{{QStringLiteral("outcome"), name(outcome)},
                                       {QStringLiteral("reference"), reference}};
  const auto add = [&pairs](const char* key, const std::optional<QString>& value) {
    if (value) pairs.append({QString::fromLatin1(key), *value});
  };
  add("provider", provider);
  add("providerRef", providerRef);
  add("cardType", cardType);
  add("last4", cardLast4);
  add("authCode", authCode);
  return pairs;
}

QString CardResult::toLogText() const {
  QStringList parts;
  for (const auto& [key, value] : toLog()) parts.append(key + QStringLiteral(": ") + value);
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

OrderedJson CardItemLine::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["name"] = jsonText(name);
  json["quantity"] = quantity;
  json["grossPence"] = grossPence;
  json["discountPence"] = discountPence;
  putIfSet(json, "plu", plu);
  return json;
}

// --- StandaloneTerminal ---

QCoro::Task<CardResult> StandaloneTerminal::charge(qint64, QString reference, CardChargeOptions) {
  // The amount is ignored: staff key it on the machine themselves, so the result carries only the
  // reference.
  co_return CardResult{.outcome = CardOutcome::approved, .reference = std::move(reference)};
}

QCoro::Task<std::optional<CardResult>> StandaloneTerminal::recover(QString, CardRecoverOptions) {
  // This machine keeps no record of its charges, so there is never a result to pick up.
  co_return std::nullopt;
}

QCoro::Task<> StandaloneTerminal::cancel(QString, bool) { co_return; }

QCoro::Task<DeviceStatus> StandaloneTerminal::status() {
  co_return statusOf(DeviceState::unknown, QStringLiteral("Not linked"));
}

// --- PracticeTerminal ---

PracticeTerminal::PracticeTerminal(std::shared_ptr<PracticeFaults> faults) : _faults(std::move(faults)) {}

// The result is stored only at the end, so recover() finds nothing for a first charge that is
// still waiting or that threw.
QCoro::Task<CardResult> PracticeTerminal::charge(qint64, QString reference, CardChargeOptions options) {
  if (options.onProgress) options.onProgress(CardStage::waiting);
  // Read once before the wait: a fault changed while the charge is waiting applies to the next
  // one.
  const PracticeFault fault = _faults->of(DeviceKind::terminal);
  // A timeout waits 3 × 900 = 2700 ms before it fails, any other case 900 ms.
  const auto wait = fault == PracticeFault::timeout ? kStep * 3 : kStep;
  co_await sleepFor(wait);
  if (auto failure = faultError(fault, DeviceKind::terminal)) throw *failure;

  CardResult result{.reference = reference};
  // Checked after the wait so that a cancel made meanwhile counts, and before the faults so that
  // it wins over them. remove() also uses the request up, so it cancels one charge only.
  if (_cancelled.remove(reference)) {
    result.outcome = CardOutcome::cancelled;
    result.message = QStringLiteral("The card payment was cancelled.");
  } else if (fault == PracticeFault::declined) {
    result.outcome = CardOutcome::declined;
    result.message = QStringLiteral("The card was declined. Ask for another way to pay.");
  } else if (fault == PracticeFault::signature) {
    if (options.onProgress) options.onProgress(CardStage::signature);
    // No one to ask counts as refusing.
    bool accepted = false;
    if (options.confirmSignature) accepted = co_await options.confirmSignature();
    if (accepted) {
      result.outcome = CardOutcome::approved;
    } else {
      result.outcome = CardOutcome::declined;
      result.message = QStringLiteral("The signature didn’t match, so the card was declined.");
    }
  } else if (fault == PracticeFault::lostTouch) {
    // No message is set. The unknown outcome is stored like any other, so recover() returns
    // unknown too.
    result.outcome = CardOutcome::unknown;
  } else {
    result.outcome = CardOutcome::approved;
  }
  // Only an approval carries card details; the other outcomes leave these fields unset.
  if (result.outcome == CardOutcome::approved) {
    result.providerRef = QStringLiteral("practice-") + reference;
    result.cardType = QStringLiteral("VISA");
    result.cardLast4 = QStringLiteral("0000");
    result.authCode = QStringLiteral("907381");
  }
  // A later charge under the same reference replaces the earlier result.
  _results.insert(reference, result);
  co_return result;
}

QCoro::Task<std::optional<CardResult>> PracticeTerminal::recover(QString reference, CardRecoverOptions) {
  const auto found = _results.constFind(reference);
  if (found == _results.constEnd()) co_return std::nullopt;
  // Copies the result out with no suspension since the lookup, so no charge can change the hash
  // under the iterator.
  co_return *found;
}

QCoro::Task<> PracticeTerminal::cancel(QString reference, bool) {
  // Only leaves the request; the charge itself acts on it, and `force` makes no difference.
  _cancelled.insert(reference);
  co_return;
}

QCoro::Task<DeviceStatus> PracticeTerminal::status() {
  // Only faults that faultError() turns into an error read as offline; with any other the machine
  // still says it is ready.
  const auto failure = faultError(_faults->of(DeviceKind::terminal), DeviceKind::terminal);
  if (!failure) co_return statusOf(DeviceState::ready, QStringLiteral("Ready"));
  co_return statusOf(DeviceState::offline, failure->message());
}

// --- LoggedTerminal ---

LoggedTerminal::LoggedTerminal(std::shared_ptr<CardTerminal> terminal, std::shared_ptr<DeviceLog> log)
    : _terminal(std::move(terminal)), _log(std::move(log)) {}

// Approved results and "nothing found" add no entry. The entry is marked failed even though the
// operation itself returned normally.
void LoggedTerminal::logResult(const QString& op, const std::optional<CardResult>& result) {
  if (!result || result->outcome == CardOutcome::approved) return;
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::terminal, op, false);
  entry.device = _terminal->describe();
  entry.code = name(result->outcome);
  entry.message = result->message;
  entry.detail = result->toLogText();
  _log->add(std::move(entry));
}

QCoro::Task<CardResult> LoggedTerminal::charge(qint64 amountPence, QString reference, CardChargeOptions options) {
  // A refund of 1250 pence is logged as "refund 1250".
  const QString op = (options.kind == CardKind::refund ? QStringLiteral("refund ") : QStringLiteral("charge ")) +
                     QString::number(amountPence);
  // Captures copies, including the shared pointer, so the action does not depend on this wrapper
  // or its arguments.
  auto action = [terminal = _terminal, amountPence, reference, options] {
    return terminal->charge(amountPence, reference, options);
  };
  CardResult result = co_await _log->run(LogSource::terminal, op, action, _terminal->describe());
  // Skipped when the awaited call throws, so only a returned result can add this second entry.
  logResult(op, result);
  co_return result;
}

QCoro::Task<std::optional<CardResult>> LoggedTerminal::recover(QString reference, CardRecoverOptions options) {
  const QString op = QStringLiteral("recover ") + reference;
  auto action = [terminal = _terminal, reference, options] { return terminal->recover(reference, options); };
  std::optional<CardResult> result = co_await _log->run(LogSource::terminal, op, action, _terminal->describe());
  logResult(op, result);
  co_return result;
}

QCoro::Task<> LoggedTerminal::cancel(QString reference, bool force) {
  auto action = [terminal = _terminal, reference, force] { return terminal->cancel(reference, force); };
  co_await _log->run(LogSource::terminal, QStringLiteral("cancel ") + reference, action, _terminal->describe());
}

QCoro::Task<DeviceStatus> LoggedTerminal::status() {
  DeviceStatus status = co_await _terminal->status();
  // Goes through noteStatus() instead of run(), so regular status checks add no entry while the
  // machine has no problem.
  _log->noteStatus(LogSource::terminal, _terminal->describe(), status);
  co_return status;
}
