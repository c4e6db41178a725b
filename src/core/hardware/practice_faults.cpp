/*
 * Turns a practice fault into the words staff read and into the error a device operation would
 * raise; both switches name every enumerator, so the returns after them serve only values outside
 * the enum.
 */
#include "core/hardware/practice_faults.h"

QString label(PracticeFault fault) {
  switch (fault) {
    case PracticeFault::none:
      return QStringLiteral("Works");
    case PracticeFault::offline:
      return QStringLiteral("Not answering");
    case PracticeFault::paperOut:
      return QStringLiteral("Out of paper");
    case PracticeFault::coverOpen:
      return QStringLiteral("Lid open");
    case PracticeFault::declined:
      return QStringLiteral("Card declined");
    case PracticeFault::signature:
      return QStringLiteral("Asks for a signature");
    case PracticeFault::lostTouch:
      return QStringLiteral("Loses touch mid-payment");
    case PracticeFault::timeout:
      return QStringLiteral("Takes too long");
  }
  return {};
}

std::optional<HardwareException> faultError(PracticeFault fault, DeviceKind kind) {
  const QString detail = QStringLiteral("practice fault");
  switch (fault) {
    case PracticeFault::offline:
      return deviceProblem(kind, DeviceProblem::notAnswering, QStringLiteral("offline"),
                           {.detail = detail, .state = DeviceState::offline});
    case PracticeFault::paperOut:
      return deviceProblem(kind, DeviceProblem::outOfPaper, QStringLiteral("paperOut"),
                           {.detail = detail, .state = DeviceState::paperOut});
    case PracticeFault::coverOpen:
      return deviceProblem(kind, DeviceProblem::lidOpen, QStringLiteral("coverOpen"),
                           {.detail = detail, .state = DeviceState::coverOpen});
    // Unlike the three failures above, a timeout carries no device state, so it says nothing about
    // the condition the device is in.
    case PracticeFault::timeout:
      return deviceProblem(kind, DeviceProblem::tookTooLong, QStringLiteral("timeout"),
                           {.detail = detail, .state = std::nullopt});
    // A working device and the faults played by the card machine both give an empty result. A
    // caller that must tell "declined" from "works" has to look at the fault itself.
    case PracticeFault::none:
    case PracticeFault::declined:
    case PracticeFault::signature:
    case PracticeFault::lostTouch:
      return std::nullopt;
  }
  return std::nullopt;
}
