// The demo's support tickets: the first send makes up one request, which
// every later send and refresh gives again. Nothing leaves the PC.
#pragma once

#include "features/support/data/support_repository.h"

class MockSupportRepository final : public SupportRepository {
 public:
  static constexpr qint64 kNumber = 10482;
  static inline const QString kPhone = QStringLiteral("0161 496 0732");

  QCoro::Task<SupportRequest> send(SupportTicket ticket) override;
  QCoro::Task<std::optional<SupportRequest>> saved() override;
  QCoro::Task<std::optional<SupportRequest>> refresh() override;
  QCoro::Task<> flush() override { co_return; }
  void start() override {}
  void stop() override {}

 private:
  std::optional<SupportRequest> _request;
};
