// The unit prices of one counted line while the cashier edits them: a price
// per unit, ticks for giving several units one price, and how the line would
// split once saved. Keys that arrive as a scanner's burst are told from typing
// so that a barcode scanned into a price box leaves the price as it was.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

#include "features/product_check/domain/number_box_scan_guard.h"
#include "features/sale/domain/basket.h"

// One row of the preview: units at one price and what they come to.
struct UnitPriceRow {
  int count = 0;
  std::int64_t pricePence = 0;
  std::int64_t totalPence = 0;

  bool operator==(const UnitPriceRow&) const = default;
};

class UnitPriceEditor {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kRunGap{400};
  // The bulk price box; unit boxes are 0 and up.
  static constexpr int kBulk = -1;

  // What Enter in a box leads to.
  enum class Entered { ignored, apply, next, last };
  // What "Apply" did.
  enum class Applied { tickFirst, enterFirst, applied };

  UnitPriceEditor(BasketPtr basket, BasketLine line);

  [[nodiscard]] const BasketLine& line() const { return _line; }
  [[nodiscard]] std::int64_t normalPence() const { return _line.normalPricePence(); }
  [[nodiscard]] int count() const { return static_cast<int>(_prices.size()); }
  [[nodiscard]] bool many() const { return count() >= 2; }
  [[nodiscard]] bool noPrice() const;
  [[nodiscard]] const QList<std::int64_t>& prices() const { return _prices; }
  [[nodiscard]] std::int64_t priceOf(int box) const { return box == kBulk ? _bulk : _prices.value(box); }
  [[nodiscard]] bool ticked(int unit) const { return _ticks.value(unit); }
  [[nodiscard]] bool allTicked() const;
  [[nodiscard]] const QString& message() const { return _message; }
  // The line's place among the live lines, from 1.
  [[nodiscard]] int position() const;

  // A box's whole text after a change; answers the text the box is to show
  // (the price before the run when the keys were a scanner's burst).
  QString typed(int box, const QString& text, Time at);
  [[nodiscard]] Entered entered(int box, Time at) const;
  Applied apply();
  void toggle(int unit);
  void toggleAll();
  void setPrice(int unit, std::int64_t pence);
  void resetAll();
  void clearMessage() { _message.clear(); }
  // The prices to hand back: none while a unit lacks a price (nothing to
  // save) or when nothing changed; `changed` tells the two apart.
  [[nodiscard]] std::optional<QList<std::int64_t>> saved() const;
  [[nodiscard]] bool changed() const { return _prices != _first; }

  [[nodiscard]] QList<UnitPriceRow> rows() const;
  [[nodiscard]] std::int64_t totalPence() const;

 private:
  struct Box {
    std::optional<Time> lastKey;
    std::int64_t before = 0;
    std::optional<Time> burstAt;
    NumberBoxScanGuard guard;
  };
  Box& box(int index);
  void store(int box, std::int64_t pence);

  BasketPtr _basket;
  BasketLine _line;
  QList<std::int64_t> _first;
  QList<std::int64_t> _prices;
  QList<bool> _ticks;
  std::int64_t _bulk = 0;
  QString _message;
  QList<Box> _boxes;
  Box _bulkBox;
};

// The digits of a price box shown with two implied decimals, at most six
// digits; empty for nothing or zero.
[[nodiscard]] QString priceBoxText(std::int64_t pence);
// A price box's text limited the way the box limits it.
[[nodiscard]] QString limitPriceBox(const QString& text);
