/*
 * Reads an amount keyed in the product box, decides when pay and note keys act, and turns a page
 * of quick-key tiles into grid entries. Nothing is kept between calls; each result comes from the
 * arguments alone. counterAmount sorts the text into a kind with its pence, and counterDigits
 * splits pence into the single digits a keypad takes. The pay and note checks share paymentOpen
 * and cashbackPending, so a change to either helper moves both kinds of key. counterQuickKeys
 * fills each label and colour from the key itself first and then from what the key stands for.
 */
#include "features/sale_screen/domain/classic/counter_keys.h"

#include "features/sale_screen/domain/scan/keyed_input.h"
#include "keelson/format/money.h"
#include "keelson/pos_template/till_action.h"

namespace {

bool cashbackPending(const PayKeysInputs& in) { return in.state.cashbackPence > 0; }

// A shortfall may be flagged in the inputs or in the payment state; either one closes the payment
// keys.
bool paymentOpen(const PayKeysInputs& in) { return !in.state.busy() && !in.shortfall && !in.state.shortfall; }

std::optional<KeyColours> ownColour(const QuickKey& key) {
  if (const auto colour = colourFromHex(key.colour)) return keyColoursFor(*colour);
  return std::nullopt;
}

// A neutral tint counts as no tint, which lets the next colour source have its turn.
std::optional<KeyColours> tinted(std::optional<KeyTint> tint) {
  if (!tint || *tint == KeyTint::neutral) return std::nullopt;
  return keyTintColors(tint);
}

std::optional<KeyColours> hexColours(const std::optional<QString>& hex) {
  if (const auto colour = colourFromHex(hex)) return keyColoursFor(*colour);
  return std::nullopt;
}

// Calls are nested to rank three sources, the innermost first argument winning.
template <typename T>
std::optional<T> firstOf(std::optional<T> a, std::optional<T> b) {
  return a ? a : b;
}

}  // namespace

CounterAmount counterAmount(const QString& boxText) {
  const QString text = boxText.trimmed();
  if (text.isEmpty()) return {};
  const auto pence = penceKeyed(text);
  if (!pence) return {CounterAmount::Kind::unreadable, 0};
  // The limit itself is allowed: 999,999 pence is an amount and 1,000,000 is too large. The pence
  // are kept in both cases.
  if (*pence > kMostKeyedPence) return {CounterAmount::Kind::tooLarge, *pence};
  return {CounterAmount::Kind::amount, *pence};
}

QStringList counterDigits(std::int64_t pence) {
  QStringList digits;
  for (const QChar c : QString::number(pence)) digits << QString(c);
  return digits;
}

QString counterUnreadableText() { return QStringLiteral("Key the amount, then the payment."); }

QString counterTooLargeText() {
  return QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QLatin1Char('.');
}

// A paid in or paid out without goods can be settled with the cash key only. With goods, each kind
// may act while the payment is open and wastage is off.
bool orvikPayKeyActive(TenderKind kind, const PayKeysInputs& in, bool cashLineAlone) {
  const bool somethingToPay = !in.basketEmpty || (cashLineAlone && kind == TenderKind::cash);
  if (!somethingToPay || in.wastage || !paymentOpen(in)) return false;
  // Pending cashback does not stop the card key; the line below turns off the other kinds while it
  // is pending.
  if (kind == TenderKind::card) return in.cardPossible;
  return !cashbackPending(in);
}

QString orvikPayKeyWords(TenderKind kind, const PayKeysInputs& in) {
  if (kind == TenderKind::card && in.state.cardInProgress) return QStringLiteral("Waiting…");
  return tenderWord(kind, in);
}

// Takes no account of a cash line standing alone, so note keys need goods in the basket even where
// the cash key would act.
bool orvikNoteKeyActive(const PayKeysInputs& in) {
  return !in.basketEmpty && !in.wastage && paymentOpen(in) && !cashbackPending(in);
}

// Builds the entries in page order. A page of a blank key, a product key whose product is missing
// and a cashback key gives two entries: an empty slot, then cashback in second place rather than
// third.
QList<CounterQuickKey> counterQuickKeys(const QList<QuickKeyTile>& page, std::int64_t cashbackPence) {
  QList<CounterQuickKey> keys;
  for (const QuickKeyTile& tile : page) {
    const QuickKey& key = tile.key;
    CounterQuickKey entry;
    if (key.isBlank()) {
      keys << entry;
      continue;
    }
    if (key.kind == QuickKeyKind::cashback) {
      entry.does = CounterQuickKey::Does::cashback;
      entry.key = QStringLiteral("quick-cashback");
      // The key's own label wins even while an amount is pending. Without one, 500 pence gives
      // "Cashback £5.00".
      entry.label = key.label           ? *key.label
                    : cashbackPence > 0 ? QStringLiteral("Cashback ") + formatPence(cashbackPence)
                                        : QStringLiteral("Cashback");
      entry.colours = ownColour(key);
      // Cashback has no department to borrow a colour from, so a fixed one ends the chain.
      if (!entry.colours)
        entry.colours = tinted(key.tint) ? tinted(key.tint) : std::optional(keyColoursFor(QColor(0x00, 0x89, 0x7B)));
    } else if (const auto action = key.action()) {
      entry.does = CounterQuickKey::Does::action;
      // The reason key is part of the name, so two paid-out keys with different reasons can be
      // told apart.
      entry.key = QStringLiteral("quick-action-") + toText(*action) +
                  (key.reasonKey ? QStringLiteral("-") + *key.reasonKey : QString());
      entry.label = key.label.value_or(labelOf(*action));
      entry.colours = firstOf(ownColour(key), tinted(key.tint));
      entry.target = toText(*action);
      entry.reasonKey = key.reasonKey;
      // Unlike label, this stays empty when the layout gives no words, so the default wording is
      // not mistaken for the key's own.
      entry.keyLabel = key.label;
    } else if (tile.department && (key.kind == QuickKeyKind::department || key.kind == QuickKeyKind::category)) {
      entry.does = CounterQuickKey::Does::department;
      entry.key = QStringLiteral("quick-") + toText(key.kind) + QLatin1Char('-') + tile.department->id;
      entry.label = key.label.value_or(tile.department->name);
      entry.colours = firstOf(firstOf(ownColour(key), tinted(key.tint)), hexColours(tile.department->colour));
      entry.target = tile.department->id;
    } else if (tile.product && key.kind == QuickKeyKind::product) {
      const Product& product = *tile.product;
      entry.does = CounterQuickKey::Does::product;
      entry.key = QStringLiteral("product-") + product.id;
      entry.label = key.label.value_or(product.displayName());
      // The product's button colour is used only when the key has no tint at all. A neutral tint
      // on the key shuts it out, and the department's colour follows.
      entry.colours = firstOf(firstOf(ownColour(key), tinted(key.tint ? key.tint : product.buttonColour)),
                              hexColours(product.departmentColour));
      entry.target = product.id;
    } else {
      continue;
    }
    keys << entry;
  }
  return keys;
}
