// The till's client of the backend's card payments service: the backend
// drives the shop's card machine, the till starts a payment, follows it,
// answers a signature check, cancels, gives up on it and refunds without the
// card. Every answer is the backend's data object, unread; the card machine
// link decides what its fields mean.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "keelson/json_fields.h"

class ApiClient;

// "sale" or "refund", as the service and the stored documents spell it.
[[nodiscard]] QString cardKindName(CardKind kind);

struct CardStartRequest {
  QString reference;
  // Without cashback.
  qint64 amountPence = 0;
  qint64 cashbackPence = 0;
  CardKind kind = CardKind::sale;
  std::optional<QString> refundOf{};
  std::optional<QString> retryOf{};
  std::optional<QList<CardItemLine>> lines{};

  // Keys in the service's order; optional keys are left out, never null.
  [[nodiscard]] OrderedJson toJson() const;
};

struct CardRefundRequest {
  // The refund attempt's own reference.
  QString reference;
  // The provider's reference of the card payment given back to.
  QString refundOf;
  qint64 amountPence = 0;
  QString reason;

  [[nodiscard]] OrderedJson toJson() const;
};

class CardPaymentsApi {
 public:
  virtual ~CardPaymentsApi() = default;
  virtual QCoro::Task<OrderedJson> start(CardStartRequest request) = 0;
  virtual QCoro::Task<OrderedJson> check(QString reference) = 0;
  virtual QCoro::Task<OrderedJson> signature(QString reference, bool accepted) = 0;
  virtual QCoro::Task<OrderedJson> cancel(QString reference) = 0;
  virtual QCoro::Task<OrderedJson> abandon(QString reference) = 0;
  virtual QCoro::Task<OrderedJson> terminal() = 0;
};

class CardRefundsApi {
 public:
  virtual ~CardRefundsApi() = default;
  virtual QCoro::Task<OrderedJson> refund(CardRefundRequest request) = 0;
};

// Gives the till's Authorization value, or none before the till is enrolled.
using AuthorizationSource = std::function<QCoro::Task<std::optional<QString>>()>;

class RestCardPaymentsApi final : public CardPaymentsApi, public CardRefundsApi {
 public:
  // Giving up on a payment and refunding without the card can take the
  // provider a while, so those two wait longer for their answer.
  static constexpr Millis kLongReceiveTimeout{40000};

  // The client must outlive this service.
  RestCardPaymentsApi(ApiClient& client, AuthorizationSource authorization);

  QCoro::Task<OrderedJson> start(CardStartRequest request) override;
  QCoro::Task<OrderedJson> check(QString reference) override;
  QCoro::Task<OrderedJson> signature(QString reference, bool accepted) override;
  QCoro::Task<OrderedJson> cancel(QString reference) override;
  QCoro::Task<OrderedJson> abandon(QString reference) override;
  QCoro::Task<OrderedJson> terminal() override;
  QCoro::Task<OrderedJson> refund(CardRefundRequest request) override;

 private:
  // Fails with the card machine's not-set-up problem ("not-enrolled") when
  // there is no value, before any request is made.
  QCoro::Task<QString> auth();

  ApiClient& _client;
  AuthorizationSource _authorization;
};
