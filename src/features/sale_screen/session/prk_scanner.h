// A loyalty member's code scanned at the till: the member shows on the sale
// at once from the till's own copy, the scheme is asked to confirm the code
// (and asked again after a pause when the network fails), and a newly
// scanned member is greeted with a chime. Every later step first checks that
// the sale still carries the same code, so a member taken off or replaced
// meanwhile is never brought back.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/hardware/till_sound.h"
#include "features/customers/data/prk_repository.h"
#include "features/customers/domain/prk_member.h"
#include "keelson/platform/clock.h"
#include "keelson/widgets/toasts.h"

class BasketNotifier;
class PaymentController;

enum class PrkScanResult { onSale, notConnected, codeRefused, paymentStarted };

// What staff are told after a scan; none when the member is simply on the sale.
[[nodiscard]] std::optional<std::pair<QString, ToastKind>> prkScanToast(PrkScanResult result);

// The open sale as the scanner sees it, and the chime that greets a member.
class PrkScanSale {
 public:
  virtual ~PrkScanSale() = default;
  [[nodiscard]] virtual std::optional<PrkMember> member() const = 0;
  // Puts a member on the sale, or takes the member off with none.
  virtual void setMember(std::optional<PrkMember> member) = 0;
  // A tender is on the sale or a card payment runs.
  [[nodiscard]] virtual bool paymentTaken() const = 0;
  // The chime for a newly scanned member.
  virtual QCoro::Task<void> chime() = 0;
};

// The session's open sale, its payment and the till's sounds; all must
// outlive it.
class OpenSalePrkSale final : public PrkScanSale {
 public:
  OpenSalePrkSale(BasketNotifier& basket, PaymentController& payment, std::shared_ptr<TillSound> sound)
      : _basket(basket), _payment(payment), _sound(std::move(sound)) {}

  [[nodiscard]] std::optional<PrkMember> member() const override;
  void setMember(std::optional<PrkMember> member) override;
  [[nodiscard]] bool paymentTaken() const override;
  QCoro::Task<void> chime() override;

 private:
  BasketNotifier& _basket;
  PaymentController& _payment;
  std::shared_ptr<TillSound> _sound;
};

class PrkScanner : public QObject {
  Q_OBJECT

 public:
  // The pauses before asking the scheme again after a failed confirmation.
  static QList<Millis> defaultRetries() { return {Millis(5000), Millis(20000)}; }

  // `sale` must outlive the scanner.
  PrkScanner(std::shared_ptr<PrkRepository> prk, PrkScanSale& sale, QList<Millis> retryAfter = defaultRetries(),
             QObject* parent = nullptr);

  // Errors other than a refusal of the code reach the caller.
  QCoro::Task<PrkScanResult> scan(QString code);

 private:
  [[nodiscard]] bool _carries(const QString& code) const;
  void _answered(const QString& code, const PrkMember& member);
  QCoro::Task<void> _askAgain(QString code);
  QCoro::Task<void> _chime();

  std::shared_ptr<PrkRepository> _prk;
  PrkScanSale& _sale;
  QList<Millis> _retryAfter;
};
