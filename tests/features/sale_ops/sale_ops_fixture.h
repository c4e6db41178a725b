// A till's sale operations offscreen: the demo shop's in-memory sale, shift
// and staff stores, an open sale with its notifier, the shop's reason lists,
// a screen to open the dialogs over, and helpers that drive the dialogs by
// their controls' names and the keypads by their keys.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "features/auth/data/mock_staff_repository.h"
#include "features/auth/data/pin_lockout.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

inline const QByteArray kScreen = R"(
import QtQuick
Item { objectName: "screen"; width: 1440; height: 900 }
)";

inline const StaffMember& demoPerson(const QString& id) {
  for (const StaffMember& person : demoStaff()) {
    if (person.id == id) return person;
  }
  qFatal("no demo person %s", qPrintable(id));
}

inline const QString kOwner = QStringLiteral("demo-staff-owner");
inline const QString kManager = QStringLiteral("demo-staff-manager");
inline const QString kCashier = QStringLiteral("demo-staff-cashier-3");

struct SaleOpsTill {
  FakeClock clock;
  bool zone = (resetCurrencyForTests(), awaitTask(useTimeZone(QStringLiteral("Europe/London"))), true);
  OpenSaleWorld world;
  OpenSale sale{world};
  MockShiftRepository shifts{world.shop};
  ShiftReasonLists lists{shifts};
  ReasonList refundReasons{[this](ShiftListener<QList<CashReason>> onList, ShiftErrorListener onError) {
                             return shifts.watchReasons(ReasonKind::refund, std::move(onList), std::move(onError));
                           },
                           QStringLiteral("watchRefundReasons")};
  std::shared_ptr<PinLockout> lockout = std::make_shared<PinLockout>();
  std::shared_ptr<MockStaffRepository> staff = std::make_shared<MockStaffRepository>(lockout);
  QmlHarness harness;

  SaleOpsTill() {
    if (!harness.load(kScreen)) qFatal("%s", qPrintable(harness.errors()));
    harness.settle();
  }
  ~SaleOpsTill() { resetShopTimeForTests(); }

  [[nodiscard]] QQuickItem* screen() const { return qobject_cast<QQuickItem*>(harness.root()); }

  // Sells the items for cash and gives the stored sale.
  SaleRecord sell(const QList<std::pair<Product, int>>& items) {
    for (const auto& [product, count] : items) {
      world.stock(product);
      for (int i = 0; i < count; ++i) sale.notifier.add(product);
    }
    const std::int64_t due = sale.basket()->totalPence();
    return awaitTask(sale.notifier.complete({Tender::cash(due, due)}, {})).record;
  }
};

inline QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

inline QString labelOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("label").toString() : QStringLiteral("<missing>");
}

inline bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// Whether the button does something when tapped.
inline bool acts(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible() && item->property("acts").toBool();
}

// The controller of the open dialog of that type, or nullptr (a closed one
// may wait a moment to be deleted).
template <typename Controller>
Controller* dialogController(QmlHarness& harness) {
  for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<Controller*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return controller;
  }
  return nullptr;
}

// The item of the open dialog of that controller type, or nullptr.
template <typename Controller>
QQuickItem* dialogItem(QmlHarness& harness) {
  for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<Controller*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return item;
  }
  return nullptr;
}

// The visible key of a keypad under `pad` that types `text`.
inline QQuickItem* padKey(QQuickItem* pad, const QString& text) {
  QList<QQuickItem*> pending{pad};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item) continue;
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

inline void tapKeys(QmlHarness& harness, QQuickItem* pad, const QString& keys) {
  for (const QChar key : keys) {
    QQuickItem* item = padKey(pad, QString(key));
    QVERIFY2(item, qPrintable(QStringLiteral("no key ") + key));
    harness.click(item);
  }
}
