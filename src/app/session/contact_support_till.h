// What a support ticket from this till says of it: who is signed in, and the
// diagnostics of the till, its sync state and its devices at the moment of
// the send.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

#include "features/support/presentation/contact_support_dialog.h"
#include "keelson/json_fields.h"

class ProviderContainer;

class SessionContactSupportTill final : public ContactSupportTill {
 public:
  explicit SessionContactSupportTill(ProviderContainer& container) : _container(container) {}

  [[nodiscard]] std::optional<QString> signedInStaffId() const override;
  QCoro::Task<OrderedJson> diagnostics() override;

 private:
  ProviderContainer& _container;
};

// The "about" object of the diagnostics, as the session finds the till now.
[[nodiscard]] OrderedJson supportAbout(ProviderContainer& container);

// A span as hours:minutes:seconds.microseconds ("1:00:00.000000",
// "-5:30:00.000000"), the form support's tools read time-zone offsets in.
[[nodiscard]] QString durationText(std::chrono::seconds span);
