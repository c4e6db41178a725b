// A live till of a shop that takes cards: the shop's data on the sync
// service (a manager, staff ID 1009 with PIN 1234; a milk at £1.35 and a loaf
// at £1.20; the till's linked card machine; Teya card refunds through the
// backend), the cloud that takes the till's uploads, and the backend's card
// payments service. `openTill` takes a new PC from the sign-in screen to the
// sale screen of an open till.
//
//   LiveCardShop pc(tillfrontPath());
//   pc.seedShop();
//   pc.start();
//   TillDriver till(pc.driverName());
//   QVERIFY2(pc.openTill(till), qPrintable(pc.diagnosis()));
#pragma once

#include <QString>

#include "support/fake_card_service.h"
#include "support/fake_cloud.h"
#include "support/live_till.h"

namespace live {

inline const QString kMilk = QStringLiteral("5012345000046");
inline const QString kBread = QStringLiteral("5012345000053");

// The card machine's approval of a Visa card, as the card payments service
// gives it.
Json approvedCard(const char* providerRef, const char* last4 = "4242");

}  // namespace live

class LiveCardShop : public LiveTill {
 public:
  explicit LiveCardShop(QString program);

  Cloud cloud;
  FakeCardService card;

  // Publishes the shop's data; `siteSettings` adds to the shop's settings.
  // Anything else the test puts on the sync service before goes down too.
  void seedShop(const live::Json& siteSettings = live::Json::object());
  // Puts the shop's "Any 2 for £2" multibuy of the milk and the loaf on the
  // sync service, with `more` among the promotion's columns; before seedShop.
  void putTwoForTwo(const live::Json& more = live::Json::object());
  // Connects `driver` and goes from the sign-in screen of a new PC to the
  // sale screen: the PC approved, the manager signed in, a £60 float counted
  // and the till opened, the card key shown.
  bool openTill(TillDriver& driver);
  // Started again after a kill, the manager's till comes back on the sale
  // screen by itself.
  bool restart(TillDriver& driver);
  // Scans each code in turn and waits for the sale's total to read `total`.
  bool scan(TillDriver& driver, const QStringList& codes, const QString& total);

  // What the till's database holds in `table`, read while the till is down.
  [[nodiscard]] qint64 storedCount(const QString& table, const QString& where = {}) const;
};
