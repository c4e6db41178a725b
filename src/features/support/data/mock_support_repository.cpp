/*
 * Answers from one request in memory, made by the first send(); before that, saved() and refresh()
 * give none.
 */
#include "features/support/data/mock_support_repository.h"

QCoro::Task<SupportRequest> MockSupportRepository::send(SupportTicket ticket) {
  // Later tickets change nothing, so the request keeps the first ticket's time.
  if (!_request) {
    SupportRequest made;
    made.number = kNumber;
    made.sentAt = ticket.createdAt;
    made.phone = kPhone;
    _request = made;
  }
  // A copy: what is given back is never the kept request itself.
  const SupportRequest given = *_request;
  co_return given;
}

QCoro::Task<std::optional<SupportRequest>> MockSupportRepository::saved() {
  const std::optional<SupportRequest> given = _request;
  co_return given;
}

QCoro::Task<std::optional<SupportRequest>> MockSupportRepository::refresh() { co_return co_await saved(); }
