// A printer transport that answers from a script, for the paths a loopback
// printer cannot show: a Windows queue that cannot confirm a job, a problem
// the queue holds jobs through, a status answer that changes after a send.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "core/hardware/hardware_exception.h"
#include "core/hardware/transport/printer_transport.h"

class ScriptedTransport final : public PrinterTransport {
 public:
  // Status answers in turn; the last one repeats.
  QList<DeviceStatus> statuses{DeviceStatus{DeviceState::ready, QStringLiteral("Ready"), {}, true, {}}};
  std::optional<HardwareException> sendFailure;

  QList<QByteArray> sent;
  QStringList jobNames;
  int statusReads = 0;

  QCoro::Task<> send(QByteArray bytes, QString jobName) override {
    sent.append(bytes);
    jobNames.append(jobName);
    if (sendFailure) throw *sendFailure;
    co_return;
  }

  QCoro::Task<DeviceStatus> status(PrinterProfile) override {
    const qsizetype at = std::min<qsizetype>(statusReads, statuses.size() - 1);
    ++statusReads;
    co_return statuses.at(at);
  }
};

inline DeviceStatus statusOf(DeviceState state, QString message, bool blocksSend = true) {
  DeviceStatus status;
  status.state = state;
  status.message = std::move(message);
  status.blocksSend = blocksSend;
  return status;
}
