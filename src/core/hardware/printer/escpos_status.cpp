/*
 * Builds the status questions and merges up to three answer bytes into one device status. The
 * tests in readingOf run from the most specific cause to the vaguest, and the first match wins, so
 * their order decides what staff are told.
 */
#include "core/hardware/printer/escpos_status.h"

namespace {

DeviceStatus ready(const QString& message) {
  DeviceStatus status;
  status.state = DeviceState::ready;
  status.message = message;
  return status;
}

// An unanswered question counts as no bits set, so it cannot raise a problem by itself.
bool has(std::optional<int> answer, int bits) { return answer && (*answer & bits) != 0; }

DeviceStatus readingOf(std::optional<int> offlineCause, std::optional<int> paperSensor, int printerStatus) {
  if (has(offlineCause, 0x04)) return deviceProblemStatus(DeviceProblem::lidOpen, DeviceState::coverOpen);
  if (has(paperSensor, 0x60)) return deviceProblemStatus(DeviceProblem::outOfPaper, DeviceState::paperOut);
  if (has(offlineCause, 0x20)) return deviceProblemStatus(DeviceProblem::outOfPaper, DeviceState::paperOut);
  // Tested after the lid and the paper, because either of those can also take a printer offline
  // and tells staff more.
  if ((printerStatus & 0x08) != 0) return deviceProblemStatus(DeviceProblem::notAnswering, DeviceState::offline);
  if (has(paperSensor, 0x0C)) return ready(QStringLiteral("Ready · paper is running low"));
  return ready(QStringLiteral("Ready"));
}

}  // namespace

QByteArray statusQuery(int n) {
  QByteArray query("\x10\x04", 2);
  query.append(char(n & 0xFF));
  return query;
}

DeviceStatus decodeStatus(std::optional<int> offlineCause, std::optional<int> paperSensor,
                          std::optional<int> printerStatus) {
  if (!printerStatus) return deviceProblemStatus(DeviceProblem::notAnswering, DeviceState::offline);
  DeviceStatus status = readingOf(offlineCause, paperSensor, *printerStatus);
  status.drawerPin = (*printerStatus & 0x04) != 0;
  status.blocksSend = true;
  return status;
}
