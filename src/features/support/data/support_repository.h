// Where support tickets go: the backend, or the demo's made-up answers.
#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/support/data/support_ticket.h"
#include "keelson/support_request.h"

// The till's Authorization value at the moment of a call, or none on a PC
// that is not a till yet.
using SupportAuthorization = std::function<QCoro::Task<std::optional<QString>>()>;

class SupportRepository {
 public:
  virtual ~SupportRepository() = default;

  // The request the backend gave for the ticket, or a queued one (no number)
  // when the till is offline and the ticket waits in the outbox.
  virtual QCoro::Task<SupportRequest> send(SupportTicket ticket) = 0;
  // The open request as last stored, a queued one while only the outbox
  // holds tickets, or none.
  virtual QCoro::Task<std::optional<SupportRequest>> saved() = 0;
  // Sends the outbox, then asks the backend for the open request; falls back
  // to saved().
  virtual QCoro::Task<std::optional<SupportRequest>> refresh() = 0;
  // Sends what waits in the outbox; calls made while one runs share it. Never fails.
  virtual QCoro::Task<> flush() = 0;
  // The outbox timer: started when the till gets an identity, stopped when it loses it.
  virtual void start() = 0;
  virtual void stop() = 0;
};
