/*
 * Puts one shop's rows on the fake sync service, answers the query for the linked card machine,
 * and walks the till's screens as far as a sale. The walks chain `step` calls with &&, so the
 * first failure ends the walk and its name is kept for the diagnosis. Rows are put first and go
 * out with the publish at the end of seedShop; the till is started and driven after that. Stored
 * rows are counted straight from the till's own database file.
 */
#include "support/live_card_shop.h"

#include "core/db/client_schema.h"

using live::Json;

Json live::approvedCard(const char* providerRef, const char* last4) {
  return {{"status", "approved"}, {"provider", "teya"}, {"providerRef", providerRef},
          {"cardType", "Visa"},   {"cardLast4", last4}, {"authCode", "A1"}};
}

// The LiveTill base is built before the members, so `backend` and `sync` exist by the time `cloud`
// and `card` take them.
LiveCardShop::LiveCardShop(QString program) : LiveTill(std::move(program)), cloud(backend, sync), card(backend) {
  backend.on("GET", QStringLiteral("/card-payments/terminal"))
      .reply(200, envelopeOk({{"linked", true}, {"tid", "T-1"}, {"status", "Available"}}));
}

void LiveCardShop::putTwoForTwo(const Json& more) {
  Json promotion{{"organisation_id", live::kOrganisation},
                 {"name", "Any 2 for £2"},
                 {"type", "multibuy"},
                 {"value", 200},
                 {"buy_qty", 2}};
  // A column in `more` replaces one of the same name above: {"value", 300} leaves 300 in place of
  // 200, while the name still says £2.
  promotion.update(more);
  sync.put("shop", "promotions", "promo-2for2", promotion);
  for (const char* product : {"p-milk", "p-bread"}) {
    sync.put("shop", "promotion_items", QStringLiteral("promo-2for2-") + QLatin1String(product),
             Json{{"organisation_id", live::kOrganisation},
                  {"promotion_id", "promo-2for2"},
                  {"product_id", product},
                  {"qty", 1}});
  }
  sync.put("shop", "promotion_sites", "promo-2for2-site-b",
           Json{{"organisation_id", live::kOrganisation}, {"promotion_id", "promo-2for2"}, {"site_id", live::kShop}});
}

void LiveCardShop::seedShop(const Json& siteSettings) {
  putStaff(QStringLiteral("staff-9"), 1009, QStringLiteral("Amira Khan"), QStringLiteral("manager"), live::kHash1234);
  putProduct(QStringLiteral("p-milk"), QStringLiteral("Semi-skimmed milk"), live::kMilk, 135);
  putProduct(QStringLiteral("p-bread"), QStringLiteral("Wholemeal loaf"), live::kBread, 120);
  sync.put("shop", "tills", live::kTill,
           Json{{"organisation_id", live::kOrganisation},
                {"site_id", live::kShop},
                {"number", 2},
                {"name", "Back till"},
                {"card_terminal_id", "teya:m1"}});
  sync.put("shop", "organisation_settings", "settings-ws-2", Json{{"organisation_id", live::kOrganisation}});
  Json site{{"site_id", live::kShop}, {"refund_teya", 1}};
  // Merged last, so a test can turn Teya refunds off by passing {"refund_teya", 0}.
  site.update(siteSettings);
  sync.put("shop", "site_settings", "settings-site-b", site);
  // Last, so that rows put earlier, such as those of putTwoForTwo, which does not publish by
  // itself, go out too.
  sync.publish();
}

bool LiveCardShop::openTill(TillDriver& driver) {
  return step("the test driver", driver.connect()) && approvePc(driver) &&
         signIn(driver, QStringLiteral("1009"), QStringLiteral("1234")) &&
         step("the float", driver.typeInto(QStringLiteral("denom-2000"), QStringLiteral("6000"))) &&
         step("the float's card", driver.click(QStringLiteral("open-till-card"))) &&
         step("open the till", driver.click(QStringLiteral("open-till"))) &&
         step("the sale screen", driver.waitForRoute(QStringLiteral("/sale"))) &&
         step("the card key", driver.waitForShown(QStringLiteral("key-card"))) &&
         step("the shop's data", driver.waitForSync());
}

bool LiveCardShop::restart(TillDriver& driver) {
  return step("the test driver again", driver.connect()) &&
         step("the sale screen again", driver.waitForRoute(QStringLiteral("/sale")));
}

bool LiveCardShop::scan(TillDriver& driver, const QStringList& codes, const QString& total) {
  for (const QString& code : codes) {
    // Enter is not sent when the typing failed, and the codes after a failed one are left out.
    if (!step("a scan", driver.type(code) && driver.enter())) return false;
  }
  return step("the sale's total", driver.waitForProperty(QStringLiteral("total-value"), "text", total));
}

qint64 LiveCardShop::storedCount(const QString& table, const QString& where) const {
  SqlConnection db = openTillDatabase(databasePath(), databaseKey());
  QString sql = QStringLiteral("SELECT count(*) AS n FROM ") + clientSchema().find(table)->storageTable();
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  // A plain count(*) gives one row even for an empty table, so there is a front row to read. 0
  // means nothing matched; -1 means the count did not read as an integer.
  return db.query(sql).front().integer(u"n").value_or(-1);
}
