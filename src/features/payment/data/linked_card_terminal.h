// The card machine linked to the till in the back office, driven entirely
// through the backend's card payments service: a payment is started there and
// followed by asking about it every second until the machine has answered.
// After a cancel the till waits 8 s more for the machine's own final answer,
// then gives the payment up as unconfirmed.
#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "core/hardware/card_terminal.h"
#include "core/hardware/hardware_exception.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

class CardPaymentsApi;

// The backend refused a cancel because the card was already being approved.
class CardTooLateToCancel final : public HardwareException {
 public:
  explicit CardTooLateToCancel(QString detail);
};

class LinkedCardTerminal final : public CardTerminal {
 public:
  static constexpr Millis kPollEvery{1000};
  static constexpr Millis kGiveUpAfterCancel{8000};

  LinkedCardTerminal(std::shared_ptr<CardPaymentsApi> api, QString description);
  ~LinkedCardTerminal() override;

  [[nodiscard]] QString describe() const override { return _description; }
  [[nodiscard]] bool linked() const override { return true; }
  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override;
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) override;
  QCoro::Task<> cancel(QString reference, bool force) override;
  QCoro::Task<DeviceStatus> status() override;

  // The sentence staff see for one of the machine's prompt codes, or none.
  [[nodiscard]] static std::optional<QString> noticeWords(const QString& code);

  class Following;

 private:
  struct Callbacks {
    ConfirmSignature confirmSignature;
    std::function<void(QString)> onNotice;
    std::function<void(CardStage)> onProgress;
  };

  QCoro::Task<CardResult> follow(QString reference, std::shared_ptr<Following> following,
                                 std::optional<OrderedJson> first, Callbacks callbacks);
  std::shared_ptr<Following> track(const QString& reference);
  void untrack(const QString& reference, const std::shared_ptr<Following>& following);

  std::shared_ptr<CardPaymentsApi> _api;
  QString _description;
  QHash<QString, std::shared_ptr<Following>> _followers;
};
