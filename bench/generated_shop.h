// The shop the scan benchmarks sell in: an encrypted till database of
// 100,000 products over 300 departments, an open sale's 200 products picked
// from them, and the shop's 500 promotions of every kind, some on the sale's
// own products. Always the same shop, so runs can be compared.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_identity.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "keelson/catalogue/promotion.h"

namespace bench {

// Builds one shop on the first call to shop() and hands the same one to later callers. The Shop
// constructor writes all its rows to a new database, puts the catalogue repository over it and
// then picks the sale's products; lookUp finds products through that repository. One Sequence
// feeds the departments, the prices, the sale and then later scans, so adding, removing or
// reordering a draw changes everything drawn after it. The run helpers let this plain code wait
// for coroutines.
inline constexpr int kProducts = 100'000;
inline constexpr int kDepartments = 300;
inline constexpr int kPromotions = 500;
inline constexpr int kLines = 200;

// Blocks until the task ends, turning the event loop meanwhile. An exception is kept inside the
// inner coroutine and rethrown here, so the caller sees it as from a plain call. The optional
// spares T a default constructor.
template <typename T>
inline T run(QCoro::Task<T> task) {
  std::optional<T> result;
  std::exception_ptr failure;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      result.emplace(co_await task);
    } catch (...) {
      failure = std::current_exception();
    }
  }());
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

inline void run(QCoro::Task<void> task) {
  std::exception_ptr failure;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
  }());
  if (failure) std::rethrow_exception(failure);
}

// A fixed pseudo-random sequence, so every run scans the same codes.
struct Sequence {
  std::uint32_t state;
  // Returns 0 to below - 1; below must be positive, as zero would divide by zero. The unsigned
  // state wraps at 32 bits, and its low eight bits are dropped because they repeat soonest in this
  // kind of generator.
  int next(int below) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(below));
  }
};

// Padded to a fixed width: product 42 has the id p000042 and the thirteen-digit barcode
// 5000000000042.
inline QString productId(int n) { return QStringLiteral("p%1").arg(n, 6, 10, QLatin1Char('0')); }
inline QString barcodeOf(int n) { return QStringLiteral("50%1").arg(n, 11, 10, QLatin1Char('0')); }

// The site is the s1 that Shop writes as its site row and names in each shop row.
inline TillIdentity shopTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("t1");
  identity.organisationId = QStringLiteral("o1");
  identity.site.id = QStringLiteral("s1");
  return identity;
}

inline QString compact(const QJsonObject& data) {
  return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// The shop's promotions: several kinds over a few to a few dozen products
// anywhere in the catalogue, a few over a department, and some on products
// of the open sale so that its lines save.
inline QList<Promotion> shopPromotions(const std::vector<int>& saleProducts) {
  QList<Promotion> promotions;
  // A seed of its own keeps the promotions independent of how far the shop's sequence has run.
  Sequence seq{12345};
  for (int k = 0; k < kPromotions; ++k) {
    Promotion p;
    p.id = QStringLiteral("offer%1").arg(k);
    p.name = QStringLiteral("Offer %1").arg(k);
    switch (k % 5) {
      case 0:
        p.type = PromotionType::percentOff;
        p.value = 1000;
        break;
      case 1:
        p.type = PromotionType::amountOff;
        p.value = 10 + seq.next(40);
        break;
      case 2:
        p.type = PromotionType::price;
        p.value = 50 + seq.next(200);
        break;
      case 3:
        p.type = PromotionType::multibuy;
        p.buyQty = 2;
        p.value = 300;
        break;
      default:
        p.type = PromotionType::buyGetFree;
        p.buyQty = 2;
        p.freeQty = 1;
        break;
    }
    // True for k = 0, 20, 40 up to 480: 25 department promotions, all percentOff because k % 5 is
    // 0 for them.
    if (k % 20 == 0) {
      PromotionItem item;
      item.departmentIds = {QStringLiteral("d%1").arg(seq.next(kDepartments))};
      p.items.append(item);
    } else {
      const int count = 1 + seq.next(30);
      for (int n = 0; n < count; ++n) {
        PromotionItem item;
        // k = 1, 26, 51 up to 476 draw from the sale, so saleProducts must not be empty. A product
        // may be drawn twice for one promotion.
        item.productId = k % 25 == 1 ? productId(saleProducts[std::size_t(seq.next(int(saleProducts.size())))])
                                     : productId(seq.next(kProducts));
        p.items.append(item);
      }
    }
    promotions.append(p);
  }
  return promotions;
}

struct Shop {
  // Declared before db and catalogue so that it is destroyed after them, and the folder outlasts
  // their hold on the database.
  QTemporaryDir folder;
  std::shared_ptr<SyncDatabase> db;
  std::shared_ptr<PowerSyncCatalogueRepository> catalogue;
  std::vector<int> saleProducts;
  // Goes on from where the catalogue and the open sale left it, for the scans.
  Sequence seq{20250309};

  Shop() {
    db = run(SyncDatabase::open(
        SyncOpenOptions{folder.filePath("pos.db"),
                        QStringLiteral("x'2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe'"),
                        clientSchema(),
                        {}}));
    const QString products = clientSchema().find(u"products")->storageTable();
    const QString shopRows = clientSchema().find(u"site_products")->storageTable();
    const QString sites = clientSchema().find(u"sites")->storageTable();
    QList<QPair<QString, QVariantList>> rows;
    rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(sites),
                      QVariantList{QStringLiteral("s1"), compact({{"name", "Corner Shop"}, {"own_products", 1}})});
    for (int p = 0; p < kProducts; ++p) {
      const QJsonObject shopRow{{"site_id", "s1"}, {"product_id", productId(p)}, {"ranged", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(shopRows),
                        QVariantList{QStringLiteral("sp-") + productId(p), compact(shopRow)});
      // Braced initialisers are evaluated left to right, so each product draws its department
      // first and its price second.
      const QJsonObject data{{"name", QStringLiteral("Product %1").arg(p)},
                             {"barcode", barcodeOf(p)},
                             {"department_id", QStringLiteral("d%1").arg(seq.next(kDepartments))},
                             {"price_pence", 50 + seq.next(1500)},
                             {"active", 1}};
      rows << qMakePair(QStringLiteral("INSERT INTO %1 (id, data) VALUES (?, ?)").arg(products),
                        QVariantList{productId(p), compact(data)});
    }
    // One transaction takes all 200,001 inserts: the site, then two per product. The rows are
    // captured by reference, which holds because run blocks until the write ends.
    auto write = [&rows](WriteContext& tx) -> QCoro::Task<void> {
      for (const auto& [sql, params] : rows) co_await tx.execute(sql, params);
    };
    run(db->writeTransaction(write));
    catalogue = std::make_shared<PowerSyncCatalogueRepository>(db, nullptr, [] { return std::optional(shopTill()); });
    // Drawn independently, so the same product can fill more than one line.
    for (int line = 0; line < kLines; ++line) saleProducts.push_back(seq.next(kProducts));
  }

  // Throws when the code finds no product, so a failed scan stops the caller instead of passing as
  // a result.
  Product lookUp(int product) const {
    const ScannedProduct found = run(findScanned(*catalogue, barcodeOf(product)));
    if (!found.product) throw std::runtime_error("a scanned code found nothing");
    return *found.product;
  }
};

inline Shop& shop() {
  static Shop instance;
  return instance;
}

}  // namespace bench
