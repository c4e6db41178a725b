// One thing being refunded, while staff build a refund: all or part of a line
// of a stored sale (a kit with its parts), or an item brought back without a
// receipt. Its total is fixed when it is made where a share must not be
// worked out again (a weighed line, a kit's part).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/receipt/sale_record.h"

// Thousandths by sale line id (a counted unit is 1,000).
using MilliByLine = QHash<QString, std::int64_t>;

struct RefundLine {
  std::optional<QString> saleLineId{};  // none for a refund without a receipt
  QString productId{};
  QString name{};
  std::optional<QString> description{};
  std::optional<QString> barcode{};
  std::optional<QString> departmentId{};
  int quantity = 0;                             // whole units; 1 for a measured line
  std::optional<std::int64_t> quantityMilli{};  // measured lines only
  SaleUnit saleUnit = SaleUnit::each;
  std::int64_t unitPricePence = 0;
  int vatRate = 0;
  std::optional<QString> taxRateId{};
  std::int64_t discountPence = 0;  // the share of the sale line's discount that goes back
  std::optional<QString> reasonId{};
  std::optional<QString> reason{};
  bool tracksStock = false;
  bool isKit = false;
  std::vector<RefundLine> components{};  // a kit's parts (a QList could not hold its own type)
  std::optional<std::int64_t> fixedTotalPence{};

  bool operator==(const RefundLine&) const = default;

  // That much of a sale's line: a kit line with its parts, else the line alone.
  [[nodiscard]] static RefundLine fromSale(const SaleRecord& sale, const SaleLineRecord& line, std::int64_t milli);
  // `milli` thousandths of a sale line (a counted line drops a part unit).
  [[nodiscard]] static RefundLine ofSaleLine(const SaleLineRecord& line, std::int64_t milli);
  // `milli` thousandths of a kit line: each part gives back its share of the
  // kit's refunded total, in proportion to what the parts sold for.
  [[nodiscard]] static RefundLine ofKitLine(const SaleLineRecord& kit, const QList<SaleLineRecord>& components,
                                            std::int64_t milli);

  // The quantity refunded in thousandths.
  [[nodiscard]] std::int64_t milli() const { return quantityMilli.value_or(std::int64_t(quantity) * 1000); }
  [[nodiscard]] std::int64_t totalPence() const;
  // A kit's VAT is its parts' VAT.
  [[nodiscard]] std::int64_t vatPence() const;

  // Only the quantity changes; nothing is worked out again.
  [[nodiscard]] RefundLine withQuantity(int newQuantity) const;
  // The reason on the line and on each of its parts.
  [[nodiscard]] RefundLine withReason(const QString& newReason, const std::optional<QString>& id = std::nullopt) const;
  [[nodiscard]] RefundLine _copyWith(std::optional<bool> newIsKit, std::optional<std::vector<RefundLine>> newComponents,
                                     std::optional<std::int64_t> newFixedTotalPence) const;
};
