/*
 * Turns device kinds, states and problems into the wording staff read and the names written to
 * JSON, and gives DeviceStatus its JSON, text and hash forms. A problem becomes a sentence in two
 * steps: deviceMessageTemplate picks the wording with a placeholder in it, then deviceMessage
 * fills in the lower-cased label of the kind. deviceProblemStatus takes that path for the receipt
 * printer and wraps the sentence in a status. The functions share no state, so their order of
 * calls doesn't matter.
 */
#include "core/hardware/device_status.h"

#include <QHashFunctions>

// deviceMessage also puts these labels, lower-cased, after "The" or "the", so a new one has to
// read well in the middle of a sentence.
QString label(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("Receipt printer");
    case DeviceKind::drawer:
      return QStringLiteral("Cash drawer");
    case DeviceKind::scanner:
      return QStringLiteral("Scanner");
    case DeviceKind::terminal:
      return QStringLiteral("Card machine");
    case DeviceKind::display:
      return QStringLiteral("Customer display");
  }
  // Reached only by a value outside the enumerators, such as a cast integer. The switch has no
  // default, so a compiler can warn when a new kind has no case.
  return {};
}

QString name(DeviceState state) {
  switch (state) {
    case DeviceState::ready:
      return QStringLiteral("ready");
    case DeviceState::notSetUp:
      return QStringLiteral("notSetUp");
    case DeviceState::offline:
      return QStringLiteral("offline");
    case DeviceState::paperOut:
      return QStringLiteral("paperOut");
    case DeviceState::coverOpen:
      return QStringLiteral("coverOpen");
    case DeviceState::busy:
      return QStringLiteral("busy");
    case DeviceState::unknown:
      return QStringLiteral("unknown");
  }
  return {};
}

// The placeholder has two spellings, one to open a sentence and one for use inside it. The
// drawerDidntOpen and cardService sentences hold neither, so they come out the same for any kind.
QString deviceMessageTemplate(DeviceProblem problem) {
  switch (problem) {
    case DeviceProblem::notConnected:
      return QStringLiteral("{The device} isn’t working. Plug it in and check it’s on, then try again.");
    case DeviceProblem::notAnswering:
      return QStringLiteral("{The device} isn’t working. Check it’s on and connected, then try again.");
    case DeviceProblem::usedByAnotherProgram:
      return QStringLiteral("{The device} is being used by another program. Ask a manager to check its set-up.");
    case DeviceProblem::outOfPaper:
      return QStringLiteral("{The device} is out of paper. Put in a new roll, then try again.");
    case DeviceProblem::lidOpen:
      return QStringLiteral("The lid on {the device} is open. Close it, then try again.");
    case DeviceProblem::partPrinted:
      return QStringLiteral("{The device} only printed part of it. Check its paper, then print it again.");
    case DeviceProblem::paused:
      return QStringLiteral("{The device} is paused in Windows. Ask a manager to resume it.");
    case DeviceProblem::needsAttention:
      return QStringLiteral("{The device} isn’t working. Check it for a jam or an error light, then try again.");
    case DeviceProblem::notConfirmed:
      return QStringLiteral(
          "{The device} isn’t working. It got the receipt but hasn’t said it printed. Check it, then try again.");
    case DeviceProblem::notSetUp:
      return QStringLiteral("{The device} isn’t set up yet.");
    case DeviceProblem::noPrinterForDrawer:
      return QStringLiteral("{The device} can’t open. Ask a manager to set up a receipt printer.");
    case DeviceProblem::notOnThisPc:
      return QStringLiteral("{The device} works on the till PC, not in a browser.");
    case DeviceProblem::tookTooLong:
      return QStringLiteral("{The device} took too long. Check it, then try again.");
    case DeviceProblem::drawerDidntOpen:
      return QStringLiteral("The cash drawer didn’t open. Check its cable is in the printer, then try again.");
    case DeviceProblem::cardService:
      return QStringLiteral("The card service can’t be reached. Check the internet, then try again.");
  }
  return {};
}

// For outOfPaper and DeviceKind::terminal the label "Card machine" becomes "card machine" and the
// sentence starts "The card machine is out of paper."
QString deviceMessage(DeviceProblem problem, DeviceKind kind) {
  const QString lower = label(kind).toLower();
  QString message = deviceMessageTemplate(problem);
  // QString::replace is case-sensitive by default, so each call touches only its own spelling and
  // the capital at the start of a sentence survives.
  message.replace(QStringLiteral("{The device}"), QStringLiteral("The ") + lower);
  message.replace(QStringLiteral("{the device}"), QStringLiteral("the ") + lower);
  return message;
}

// An unread pin leaves its key out rather than writing false, which would read as low. blocksSend
// and detail are not written.
OrderedJson DeviceStatus::toJson() const {
  OrderedJson json{{"state", jsonText(name(state))}, {"message", jsonText(message)}};
  if (drawerPin) json["drawerPin"] = *drawerPin;
  return json;
}

QString DeviceStatus::toString() const { return name(state) + QStringLiteral(": ") + message; }

// Hashes the same fields the defaulted operator== compares, so equal statuses get equal hashes. A
// field that equality ignores must not be added here.
size_t qHash(const DeviceStatus& status, size_t seed) noexcept {
  // -1 keeps an unread drawer pin apart from a low one.
  const int pin = status.drawerPin ? int(*status.drawerPin) : -1;
  // An absent detail and an empty one both give an empty string here, yet they compare unequal;
  // hashing has_value() as well keeps them apart.
  const QString detail = status.detail.value_or(QString());
  return qHashMulti(seed, int(status.state), status.message, pin, status.blocksSend, status.detail.has_value(), detail);
}

// The state is taken as given, not worked out from the problem, so the caller must pass one that
// matches the sentence.
DeviceStatus deviceProblemStatus(DeviceProblem problem, DeviceState state, const DeviceProblemStatusOptions& options) {
  return DeviceStatus{.state = state,
                      .message = deviceMessage(problem, DeviceKind::printer),
                      .drawerPin = std::nullopt,
                      .blocksSend = options.blocksSend,
                      .detail = options.detail};
}
