// A shop's till database with the sale store over it, for the sale store's
// tests: till 3 of "site-1", time from a fake clock, and small builders of
// baskets and the checks an auditor would make of what was stored.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>

#include "core/db/journal_check.h"
#include "core/db/till_db_fixture.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "keelson/security/journal_hash.h"
#include "support/fake_clock.h"

// The id must stay the one that SaleShop::chain checks, and site-1 is the shop the sales belong
// to.
inline TillIdentity saleTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 3;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

inline Product saleProduct(const QString& id, std::int64_t price, bool trackStock = true) {
  Product product;
  product.id = id;
  product.name = "Item " + id;
  product.departmentId = QStringLiteral("grocery");
  product.pricePence = price;
  product.active = true;
  product.trackStock = trackStock;
  return product;
}

// The unit price is taken from the product as the line is built, so a later change to the product
// does not reach it. A product without a price gives a line at 0.
inline BasketLine countedLine(const QString& lineId, const Product& product, int quantity) {
  BasketLine line;
  line.id = lineId;
  line.product = product;
  line.quantity = quantity;
  line.unitPricePence = product.pricePence.value_or(0);
  return line;
}

// The quantity stays 1 and the amount weighed goes into quantityMilli alone.
inline BasketLine weighedLine(const QString& lineId, const Product& product, std::int64_t milli) {
  BasketLine line = countedLine(lineId, product, 1);
  line.quantityMilli = milli;
  return line;
}

// Each line is copied into a shared constant object, so changing the list afterwards leaves the
// basket as it was. Baskets built without an id are all "sale-1"; give one when a test has to tell
// them apart.
inline BasketPtr basketOf(const QList<BasketLine>& lines, const QString& id = QStringLiteral("sale-1")) {
  auto basket = std::make_shared<Basket>();
  basket->id = id;
  for (const BasketLine& line : lines) basket->lines.push_back(std::make_shared<const BasketLine>(line));
  return basket;
}

// Both figures are the basket's total, so the cash is exact and there is no change to account for.
inline QList<Tender> paidInCash(const BasketPtr& basket) {
  return {Tender::cash(basket->totalPence(), basket->totalPence())};
}

// The order of the members matters: `sales` is built from `till.db`, so `till` must come first,
// and it is destroyed last.
struct SaleShop {
  TillDbFixture till;
  FakeClock clock;
  PowerSyncSaleRepository sales{till.db, [] { return std::optional<TillIdentity>(saleTill()); }};

  // Waits until the sale is recorded, so its rows can be read as soon as this returns. The payment
  // is always exact cash.
  SaleRecord sell(const BasketPtr& basket) {
    return awaitTask(sales.recordSale(basket, std::nullopt, {}, QStringLiteral("shift-1"), QStringLiteral("staff-1"),
                                      paidInCash(basket)));
  }
  [[nodiscard]] qint64 count(const QString& table) const {
    // A table name cannot be bound as a parameter, so it is put into the text; pass fixed names.
    return till.count(QStringLiteral("SELECT count(*) FROM %1").arg(table));
  }
  // The digest of the sale worked out from its stored rows.
  [[nodiscard]] QString storedSaleDigest(const QString& saleId) const {
    // The sale must exist, as the first row is taken without a check.
    const SqlRow sale = till.rows("SELECT * FROM sales WHERE id = ?", {saleId}).at(0);
    // The values are matched by position, so their order must follow the fields of
    // SaleDigestFields. The two empty ones are the lines and the payments, filled in below.
    SaleDigestFields fields{saleId,
                            *sale.integer(u"subtotal_pence"),
                            sale.integer(u"discount_pence").value_or(0),
                            *sale.integer(u"vat_pence"),
                            *sale.integer(u"total_pence"),
                            {},
                            {}};
    for (const SqlRow& row : till.rows("SELECT * FROM sale_lines WHERE sale_id = ?", {saleId})) {
      // A null discount counts as 0. The columns read with a star must hold a value, so a row
      // without one is not something this helper can digest.
      fields.lines << SaleDigestLine{*row.text(u"id"),
                                     *row.text(u"product_id"),
                                     *row.integer(u"quantity"),
                                     *row.integer(u"unit_price_pence"),
                                     *row.integer(u"vat_rate"),
                                     row.integer(u"discount_pence").value_or(0),
                                     *row.integer(u"total_pence"),
                                     *row.integer(u"vat_pence")};
    }
    for (const SqlRow& row : till.rows("SELECT * FROM sale_payments WHERE sale_id = ?", {saleId})) {
      fields.payments << SaleDigestPayment{*row.text(u"id"), *row.text(u"method"), *row.integer(u"amount_pence"),
                                           row.integer(u"cashback_pence").value_or(0)};
    }
    return saleDigest(fields);
  }
  // The `till_journal` rows queued for upload, in order: the table keeps
  // none on the till.
  [[nodiscard]] QList<QJsonObject> journal() const {
    QList<QJsonObject> rows;
    // The queue holds changes to several tables in one JSON column, so the table is picked by the
    // type inside it. The queue's own id gives the order in which they were written.
    for (const SqlRow& row : till.rows("SELECT data FROM ps_crud WHERE json_extract(data, '$.type') = 'till_journal' "
                                       "ORDER BY id")) {
      const QJsonObject op = QJsonDocument::fromJson(row.text(u"data")->toUtf8()).object();
      QJsonObject fields = op.value("data").toObject();
      // The row's id sits beside its data in a queued change, not within it, so it is put back to
      // make a full row.
      fields.insert("id", op.value("id"));
      rows << fields;
    }
    return rows;
  }
  [[nodiscard]] QString chain() const { return chainProblem(*till.db, QStringLiteral("till-1")); }
};
