// The counter routine of the orvik looks: an amount keyed into the product
// box becomes the price of the next department key or what the customer hands
// over at the next pay key. Here: how that amount is read for a pay key, the
// pay, note and record-wastage keys' words and whether they act, and the
// entries of the quick-key grid.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "features/sale_screen/domain/items/pay_keys.h"
#include "features/sale_screen/domain/items/product_grids.h"
#include "keelson/theme/key_colours.h"

// The product box's text as the amount for a pay key.
struct CounterAmount {
  enum class Kind {
    none,        // the box is empty: whatever the payment already holds stands
    unreadable,  // the box keeps its text and the payment does not start
    tooLarge,    // the box empties and the payment does not start
    amount,      // `pence` goes to the payment, one digit at a time
  };
  Kind kind = Kind::none;
  std::int64_t pence = 0;

  bool operator==(const CounterAmount&) const = default;
};
[[nodiscard]] CounterAmount counterAmount(const QString& boxText);
// The digits the payment's keypad is given for an amount: 1234 is "1","2","3","4".
[[nodiscard]] QStringList counterDigits(std::int64_t pence);
// "Key the amount, then the payment." and "The most you can key is £9,999.99."
[[nodiscard]] QString counterUnreadableText();
[[nodiscard]] QString counterTooLargeText();

// `cashLineAlone`: the sale carries a paid in or paid out and no goods.
[[nodiscard]] bool orvikPayKeyActive(TenderKind kind, const PayKeysInputs& in, bool cashLineAlone);
// "Cash", "Card", the shop's voucher name; "Waiting…" on the card key while a card runs.
[[nodiscard]] QString orvikPayKeyWords(TenderKind kind, const PayKeysInputs& in);
[[nodiscard]] bool orvikNoteKeyActive(const PayKeysInputs& in);

// One key of the orvik quick-key grid; a blank key keeps its slot empty.
struct CounterQuickKey {
  enum class Does { nothing, cashback, action, department, product };
  Does does = Does::nothing;
  QString key;  // the name it is found by
  QString label;
  std::optional<KeyColours> colours{};
  // The department or product sold, or the action's id.
  QString target;
  std::optional<QString> reasonKey{};
  std::optional<QString> keyLabel{};

  bool operator==(const CounterQuickKey&) const = default;
};
// Keys that stand for nothing sellable are left out without a slot.
[[nodiscard]] QList<CounterQuickKey> counterQuickKeys(const QList<QuickKeyTile>& page, std::int64_t cashbackPence);
