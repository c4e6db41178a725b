// The words and the enabled state of the pay keys, note keys and payment
// details that a till layout can put on the sale screen itself. They keep no
// payment data: everything is read from the payment state and the basket.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "features/payment/session/payment_controller.h"
#include "keelson/pos_template/layout_item.h"

struct PayKeysInputs {
  PaymentState state{};
  // The payable total less the tenders taken.
  std::int64_t leftPence = 0;
  bool basketEmpty = true;
  bool wastage = false;
  bool cardPossible = false;
  // The shop's name for its voucher tender; none while unknown.
  std::optional<QString> voucherName{};
  // The short-change warning is showing.
  bool shortfall = false;
};

[[nodiscard]] QString tenderWord(TenderKind kind, const PayKeysInputs& in);
[[nodiscard]] QString payKeyText(TenderKind kind, const PayKeysInputs& in);
[[nodiscard]] bool payKeyEnabled(TenderKind kind, const PayKeysInputs& in);
// "£10" for a ten-pound note, "£2.50" otherwise.
[[nodiscard]] QString noteKeyText(std::int64_t notePence);
[[nodiscard]] bool noteKeyEnabled(const PayKeysInputs& in);

struct TenderRow {
  QString label;   // "Cash paid"
  QString amount;  // "£5.00"
  bool removable = false;

  bool operator==(const TenderRow&) const = default;
};

struct PaymentDetails {
  QString leftLabel;  // "To pay" or "Left to pay"
  QString leftText;
  QList<TenderRow> tenders;
  QString handedText;  // "£10.00" or "Exact"
  // With an amount keyed: the change, or the words of a part payment.
  std::optional<QString> changeText{};
  std::optional<QString> partText{};

  bool operator==(const PaymentDetails&) const = default;
};

[[nodiscard]] PaymentDetails paymentDetailsOf(const PayKeysInputs& in);
// "1 item", "3 items".
[[nodiscard]] QString wastageCountText(int items);
