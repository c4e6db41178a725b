// The remote-control agent on the PC, which support staff connect through.
// The till only starts and stops it and learns the id it is known by; the
// agent itself is installed on the PC separately.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"

// A failure of the agent, worded for staff.
class RemoteHostException : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

class RemoteHost {
 public:
  static inline const QString kNotReady = QStringLiteral("Remote support isn’t ready on this till. Call us.");
  static inline const QString kCouldNotStart = QStringLiteral("Remote support couldn’t start. Try again.");

  virtual ~RemoteHost() = default;
  // Starts the agent and gives its node id; fails with RemoteHostException.
  virtual QCoro::Task<QString> start() = 0;
  // Stops the agent; never fails.
  virtual QCoro::Task<> stop() = 0;
  [[nodiscard]] virtual bool installed() const = 0;
};
