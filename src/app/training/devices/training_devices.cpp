/*
 * Puts practice behaviour behind the till's device interfaces. Printing goes through to the real
 * printer with a mark line before and after, while drawer requests finish without touching
 * hardware. Card payments run on a PracticeTerminal, and an approval is rewritten to carry the
 * linked machine's maker; refunds are answered from the request's reference alone. Methods that
 * merely forward return the inner device's task, so its failures reach the caller unchanged.
 */
#include "app/training/devices/training_devices.h"

#include <utility>

#include "core/hardware/practice_faults.h"

QString providerNameOf(CardMachineMaker maker) {
  switch (maker) {
    case CardMachineMaker::dojo:
      return QStringLiteral("dojo");
    case CardMachineMaker::teya:
      return QStringLiteral("teya");
    case CardMachineMaker::paymentsave:
      return QStringLiteral("paymentsave");
  }
  // Reached just for a value outside the enumerators; a provider name is still given then.
  return QStringLiteral("dojo");
}

ReceiptLine trainingMarkLine() {
  return ReceiptLine(QStringLiteral("TRAINING"),
                     ReceiptTextOptions{.bold = true, .center = true, .size = ReceiptSize::large});
}

// --- TrainingPrinter ---

TrainingPrinter::TrainingPrinter(std::shared_ptr<TillPrinter> till) : _till(std::move(till)) {}

QCoro::Task<DeviceStatus> TrainingPrinter::status() { return _till->status(); }

QCoro::Task<> TrainingPrinter::testPage(std::optional<QString> tillLine) {
  return _till->testPage(std::move(tillLine));
}

QCoro::Task<> TrainingPrinter::print(QList<ReceiptLine> lines, QString jobName) {
  QList<ReceiptLine> framed;
  // Room for the two marks: a receipt of 3 lines goes out as 5, and an empty one still prints both
  // marks.
  framed.reserve(lines.size() + 2);
  framed.append(trainingMarkLine());
  framed.append(lines);
  framed.append(trainingMarkLine());
  return _till->print(std::move(framed), std::move(jobName));
}

// Finishes without asking _till, although canKickDrawer still reports what the real printer can
// do.
QCoro::Task<> TrainingPrinter::kickDrawer() { co_return; }

// --- TrainingDrawer ---

QCoro::Task<> TrainingDrawer::open() { co_return; }

QCoro::Task<std::optional<bool>> TrainingDrawer::isOpen() { co_return std::nullopt; }

// --- TrainingTerminal ---

TrainingTerminal::TrainingTerminal(QString maker)
    : _maker(std::move(maker)), _practice(std::make_shared<PracticeTerminal>(std::make_shared<PracticeFaults>())) {}

// Fields are copied by name, so a field added to CardResult has to be added here as well, or
// approved payments carry its default.
CardResult TrainingTerminal::_asCompany(const CardResult& result) const {
  return CardResult{.outcome = result.outcome,
                    .reference = result.reference,
                    .message = std::nullopt,
                    .provider = _maker,
                    .providerRef = result.providerRef,
                    .cardType = result.cardType,
                    .cardLast4 = result.cardLast4,
                    .authCode = result.authCode};
}

QCoro::Task<CardResult> TrainingTerminal::charge(qint64 amountPence, QString reference, CardChargeOptions options) {
  auto charging = _practice->charge(amountPence, std::move(reference), std::move(options));
  const CardResult result = co_await std::move(charging);
  if (result.outcome != CardOutcome::approved) co_return result;
  co_return _asCompany(result);
}

QCoro::Task<std::optional<CardResult>> TrainingTerminal::recover(QString reference, CardRecoverOptions options) {
  auto recovering = _practice->recover(std::move(reference), std::move(options));
  const std::optional<CardResult> kept = co_await std::move(recovering);
  // An empty answer and an unapproved one pass through as they are; an approval found again is
  // given the maker as in charge, so both routes name the same provider.
  if (!kept || kept->outcome != CardOutcome::approved) co_return kept;
  co_return _asCompany(*kept);
}

QCoro::Task<> TrainingTerminal::cancel(QString reference, bool force) {
  return _practice->cancel(std::move(reference), force);
}

QCoro::Task<DeviceStatus> TrainingTerminal::status() { return _practice->status(); }

// --- TrainingCardRefunds ---

QCoro::Task<OrderedJson> TrainingCardRefunds::refund(CardRefundRequest request) {
  OrderedJson answer = OrderedJson::object();
  answer["status"] = "approved";
  // A reference of R7 gives practice-refund-R7, so repeating a request gives the same provider
  // reference.
  answer["providerRef"] = (kRefPrefix + request.reference).toStdString();
  answer["cardType"] = "VISA";
  answer["cardLast4"] = "0000";
  co_return answer;
}
