// The quantity and price editor of one basket line: what the cashier keys,
// steps and ticks, the prices worked out from it, the problems that stop it,
// and the change it hands back. It changes nothing in the sale itself; the
// sale screen applies the answer through the basket.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/basket_line.h"

// The editor's answer.
struct QuantityEdit {
  // 0 voids the whole line.
  int quantity = 0;
  // The new price of all `quantity` units; none when the price is unchanged.
  std::optional<std::int64_t> totalPence{};
  bool priceEach = false;
  bool checkProduct = false;
  // `quantity` is what is left after voiding units.
  bool voidQuantity = false;

  bool operator==(const QuantityEdit&) const = default;
};

class QuantityEditor {
 public:
  enum class Target { quantity, price };

  QuantityEditor(BasketLine line, std::optional<QuantityLimit> limit, bool addAgain = false);

  // --- Keys and taps ---
  void key(const QString& key);
  void backspace();
  void step(int delta);
  void tapQuantity();
  void tapPrice();
  void tickPriceEach();

  // --- What the editor shows ---
  [[nodiscard]] const BasketLine& line() const { return _line; }
  [[nodiscard]] bool addAgain() const { return _addAgain; }
  [[nodiscard]] Target target() const { return _target; }
  [[nodiscard]] const QString& quantityText() const { return _quantity; }
  [[nodiscard]] const QString& priceText() const { return _price; }
  [[nodiscard]] bool priceEach() const { return _priceEach; }
  [[nodiscard]] int quantityValue() const;
  // Prices are worked out for this many units.
  [[nodiscard]] int units() const;
  [[nodiscard]] int top() const;
  [[nodiscard]] bool eachOn() const { return _priceEach && units() >= 2; }
  [[nodiscard]] std::optional<std::int64_t> total() const;
  [[nodiscard]] bool canPrice() const;
  [[nodiscard]] std::optional<QString> priceProblem() const;
  [[nodiscard]] bool priceChanged() const;
  [[nodiscard]] std::optional<QString> wasText() const;
  [[nodiscard]] bool atLimit() const;
  [[nodiscard]] bool voidLine() const;
  [[nodiscard]] int quantityLeftAfterVoid() const;
  // "Price", "Price each" or "Total for 3".
  [[nodiscard]] QString priceLabel() const;
  [[nodiscard]] QString mainLabel() const;
  [[nodiscard]] bool mainEnabled() const;
  [[nodiscard]] std::int64_t currentTotalFor(int units) const;

  // --- Answers ---
  [[nodiscard]] QuantityEdit apply() const;
  [[nodiscard]] QuantityEdit voidUnits() const;
  [[nodiscard]] QuantityEdit editProduct() const;

 private:
  void prefill();
  void reprice();

  BasketLine _line;
  std::optional<QuantityLimit> _limit;
  bool _addAgain = false;
  QString _quantity;
  QString _price;
  Target _target = Target::quantity;
  bool _fresh = true;
  bool _priceTouched = false;
  bool _priceEach = false;
};

// The pack note a product check shows for a weighed line ("On sale: 0.750 kg
// for £2.25"): one pack of a scanned line; none for other lines.
[[nodiscard]] std::optional<QString> saleNoteOf(const BasketLine& line);

// Pence divided to the nearest whole penny, halves away from zero.
[[nodiscard]] std::int64_t dividedRounded(std::int64_t pence, std::int64_t by);
