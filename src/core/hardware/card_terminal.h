// The shop's card machine as the payment flow sees it: charge or refund an
// amount under a reference, pick up the result of a payment left in flight,
// ask to cancel, and say how it is. The till never drives a card machine
// directly: the linked machine is reached through the backend's card payments
// service, and the machines here are the unlinked one (staff key the amount on
// it), the practice one and the logging wrapper.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log.h"
#include "core/hardware/device_status.h"
#include "core/hardware/practice_faults.h"
#include "keelson/json_fields.h"

enum class CardOutcome {
  approved,
  declined,
  cancelled,
  // The till cannot tell whether the card was charged.
  unknown,
  // The payment was asked for but its start was never confirmed.
  unconfirmed,
};
enum class CardStage { waiting, signature, unreachable };
enum class CardKind { sale, refund };

[[nodiscard]] QString name(CardOutcome outcome);

// What a card service's answer may put in the till's records. Its fields are
// kept to their sizes, and no full card number is written anywhere, whatever
// the service sends where it should not.
namespace card_answer {
// Longer references and codes are refused: a reference cut short names
// another payment, or none.
inline constexpr qsizetype kMostReference = 200;
inline constexpr qsizetype kMostCode = 32;
// Longer texts are cut: they are only shown and logged.
inline constexpr qsizetype kMostCardType = 40;
inline constexpr qsizetype kMostMessage = 500;

// The last four digits of whatever came as the card's number; none when it
// holds fewer than four.
[[nodiscard]] std::optional<QString> last4(const std::optional<QString>& given);
// The provider's reference or an authorisation code, or a provider's name:
// none when it is empty, longer than `most` or holds a card number.
[[nodiscard]] std::optional<QString> identifier(const std::optional<QString>& given, qsizetype most);
// A card type or a message for staff: cut to `most`, card numbers taken out.
[[nodiscard]] std::optional<QString> words(const std::optional<QString>& given, qsizetype most);
}  // namespace card_answer

struct CardResult {
  CardOutcome outcome = CardOutcome::unknown;
  QString reference;
  // A sentence for staff about any result but approved.
  std::optional<QString> message{};
  std::optional<QString> provider{};
  std::optional<QString> providerRef{};
  std::optional<QString> cardType{};
  std::optional<QString> cardLast4{};
  std::optional<QString> authCode{};

  // For the device log, in this order and each optional key only when set:
  // outcome, reference, provider, providerRef, cardType, last4, authCode.
  [[nodiscard]] QList<QPair<QString, QString>> toLog() const;
  // "{outcome: declined, reference: R1}".
  [[nodiscard]] QString toLogText() const;

  friend bool operator==(const CardResult&, const CardResult&) = default;
};

// One basket line sent with a card payment.
struct CardItemLine {
  QString name;
  int quantity = 1;
  qint64 grossPence = 0;
  qint64 discountPence = 0;
  std::optional<QString> plu{};

  // {"name", "quantity", "grossPence", "discountPence"} and "plu" only when set.
  [[nodiscard]] OrderedJson toJson() const;
};

// Asks staff to check the customer's signature: true when they accept it.
using ConfirmSignature = std::function<QCoro::Task<bool>()>;

struct CardChargeOptions {
  qint64 cashbackPence = 0;
  ConfirmSignature confirmSignature{};
  CardKind kind = CardKind::sale;
  std::optional<QList<CardItemLine>> lines{};
  // A prompt the machine shows.
  std::function<void(QString)> onNotice{};
  std::function<void(CardStage)> onProgress{};
  // The reference of the payment being refunded.
  std::optional<QString> refundOf{};
  // The reference of the payment this one retries.
  std::optional<QString> retryOf{};
};

struct CardRecoverOptions {
  ConfirmSignature confirmSignature{};
  std::function<void(QString)> onNotice{};
  std::function<void(CardStage)> onProgress{};
};

class CardTerminal {
 public:
  virtual ~CardTerminal() = default;

  [[nodiscard]] virtual QString describe() const = 0;
  // True when the till drives the machine (the linked and the practice one).
  [[nodiscard]] virtual bool linked() const = 0;

  // The whole amount, cashback included. A machine that cannot be used fails
  // with a HardwareException; a declined or cancelled card is a result.
  virtual QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) = 0;
  // The result of that payment, or none when the machine knows nothing of it.
  virtual QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) = 0;
  virtual QCoro::Task<> cancel(QString reference, bool force) = 0;
  virtual QCoro::Task<DeviceStatus> status() = 0;
};

// An unlinked machine: staff key the amount on it and confirm on the till, so
// every charge is approved at once.
class StandaloneTerminal final : public CardTerminal {
 public:
  [[nodiscard]] QString describe() const override { return QStringLiteral("Not linked"); }
  [[nodiscard]] bool linked() const override { return false; }
  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override;
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) override;
  QCoro::Task<> cancel(QString reference, bool force) override;
  QCoro::Task<DeviceStatus> status() override;
};

// Charges nothing: waits as a machine would and plays the outcome of the card
// machine's practice fault.
class PracticeTerminal final : public CardTerminal {
 public:
  static constexpr Millis kStep{900};

  explicit PracticeTerminal(std::shared_ptr<PracticeFaults> faults);

  [[nodiscard]] QString describe() const override { return QStringLiteral("Practice card machine"); }
  [[nodiscard]] bool linked() const override { return true; }
  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override;
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) override;
  // Seen by a charge of that reference when its wait ends, also one already waiting.
  QCoro::Task<> cancel(QString reference, bool force) override;
  QCoro::Task<DeviceStatus> status() override;

 private:
  std::shared_ptr<PracticeFaults> _faults;
  QHash<QString, CardResult> _results;
  QSet<QString> _cancelled;
};

// One device-log entry per operation, and a second, failed one for a result
// other than approved, so a declined card shows in the log.
class LoggedTerminal final : public CardTerminal {
 public:
  LoggedTerminal(std::shared_ptr<CardTerminal> terminal, std::shared_ptr<DeviceLog> log);

  [[nodiscard]] QString describe() const override { return _terminal->describe(); }
  [[nodiscard]] bool linked() const override { return _terminal->linked(); }
  [[nodiscard]] const std::shared_ptr<CardTerminal>& wrapped() const { return _terminal; }
  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override;
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) override;
  QCoro::Task<> cancel(QString reference, bool force) override;
  QCoro::Task<DeviceStatus> status() override;

 private:
  void logResult(const QString& op, const std::optional<CardResult>& result);

  std::shared_ptr<CardTerminal> _terminal;
  std::shared_ptr<DeviceLog> _log;
};
