// The devices a training runs on: the real receipt printer with every print
// framed by "TRAINING" lines, a drawer that never opens, and, when the till's
// card machine is linked, a practice machine that answers as the linked one
// would and card refunds approved without any call. Each stands in for the
// device it replaces behind the same interface, so the screens cannot tell
// them apart except by what they answer.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "core/hardware/cash_drawer.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/till_printer.h"
#include "features/payment/data/card_payments_api.h"
#include "keelson/receipt/receipt_line.h"

// The name a card payment records as its provider for the machine's maker:
// "dojo", "teya" or "paymentsave".
[[nodiscard]] QString providerNameOf(CardMachineMaker maker);

// The line every training print begins and ends with.
[[nodiscard]] ReceiptLine trainingMarkLine();

class TrainingPrinter final : public TillPrinter {
 public:
  explicit TrainingPrinter(std::shared_ptr<TillPrinter> till);

  [[nodiscard]] QString describe() const override { return _till->describe(); }
  [[nodiscard]] bool canKickDrawer() const override { return _till->canKickDrawer(); }
  [[nodiscard]] const std::shared_ptr<TillPrinter>& till() const { return _till; }

  QCoro::Task<DeviceStatus> status() override;
  QCoro::Task<> testPage(std::optional<QString> tillLine) override;
  // The lines between two "TRAINING" lines, under the same job name; a
  // failing printer fails it as it fails a real print.
  QCoro::Task<> print(QList<ReceiptLine> lines, QString jobName) override;
  // The drawer stays shut in training.
  QCoro::Task<> kickDrawer() override;

 private:
  std::shared_ptr<TillPrinter> _till;
};

class TrainingDrawer final : public CashDrawer {
 public:
  static inline const QString kDescribe = QStringLiteral("Training: the drawer stays shut");

  // Whether the till's drawer was set up when training started.
  explicit TrainingDrawer(bool connected) : _connected(connected) {}

  [[nodiscard]] QString describe() const override { return kDescribe; }
  [[nodiscard]] bool connected() const override { return _connected; }
  QCoro::Task<> open() override;
  // Never known: nothing is asked of the real drawer.
  QCoro::Task<std::optional<bool>> isOpen() override;

 private:
  bool _connected;
};

// A practice machine standing in for the linked one: it plays no practice
// faults (those staff chose for the till's own practice machine do not
// apply), and an approved payment names the linked machine's maker as its
// provider, so it is recorded as a payment on that machine would be.
class TrainingTerminal final : public CardTerminal {
 public:
  static inline const QString kDescribe = QStringLiteral("Practice card machine");

  // `maker` as providerNameOf gives it.
  explicit TrainingTerminal(QString maker);

  [[nodiscard]] QString describe() const override { return kDescribe; }
  // Stands in for a linked machine.
  [[nodiscard]] bool linked() const override { return true; }
  [[nodiscard]] const QString& maker() const { return _maker; }

  QCoro::Task<CardResult> charge(qint64 amountPence, QString reference, CardChargeOptions options) override;
  QCoro::Task<std::optional<CardResult>> recover(QString reference, CardRecoverOptions options) override;
  QCoro::Task<> cancel(QString reference, bool force) override;
  QCoro::Task<DeviceStatus> status() override;

 private:
  // The same result with the maker as provider; its message is dropped.
  [[nodiscard]] CardResult _asCompany(const CardResult& result) const;

  QString _maker;
  std::shared_ptr<PracticeTerminal> _practice;
};

// Card refunds without the card, approved at once and asking nobody: to a
// VISA card ending 0000, under "practice-refund-" and the refund's reference.
class TrainingCardRefunds final : public CardRefundsApi {
 public:
  static inline const QString kRefPrefix = QStringLiteral("practice-refund-");

  QCoro::Task<OrderedJson> refund(CardRefundRequest request) override;
};
