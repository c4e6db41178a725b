// An open sale over the fake backend's card machine with an empty screen to
// open the payment windows over, and the steps a test takes on them.
#pragma once

#include <QQuickItem>
#include <QString>

#include <memory>

#include "features/payment/card_till_fixture.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/fake_payment_window.h"
#include "features/payment/presentation/payment_dialog.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

inline QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
inline bool shown(QQuickItem* item) { return item && item->isVisible(); }
inline bool acts(QQuickItem* item) { return item && item->property("acts").toBool(); }

struct PaymentWindowUi {
  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<QmlHarness> ui;
  std::unique_ptr<CardTill> till;

  QQuickItem* screen() const { return qobject_cast<QQuickItem*>(ui->root()); }
  QQuickItem* find(const QString& name) const { return ui->find(name); }
  QString text(const QString& name) const { return textOf(find(name)); }
  // Windows that closed may linger hidden until the loop deletes them: the
  // one on screen is the visible one.
  QQuickItem* shownItem(const QString& name) const {
    for (QQuickItem* item : ui->findAll(name)) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }
  void tap(const QString& name) {
    // A window still sliding in has its keys elsewhere.
    ui->settle();
    ui->finishAnimations();
    QQuickItem* item = shownItem(name);
    QVERIFY2(item, qPrintable(QStringLiteral("nothing named ") + name + QStringLiteral(" on screen")));
    ui->click(item);
  }

  // The card tender as the session takes it: in the card windows over the screen.
  struct ScreenCardPaying final : CardPaying {
    PaymentWindowUi& on;
    explicit ScreenCardPaying(PaymentWindowUi& window) : on(window) {}
    QCoro::Task<> payByCard() override {
      auto paying = ::payByCard(on.screen(), on.cardWindows());
      co_await paying;
    }
  };
  FakePaymentWindow window;
  FakeCardByHand byHand;
  ScreenCardPaying cardPaying{*this};

  CardWindowServices cardWindows() {
    return CardWindowServices{.payment = till->payment, .machines = till->seams, .byHand = byHand};
  }
  PaymentDialogServices services() {
    return PaymentDialogServices{
        .payment = till->payment, .card = window, .cardPaying = cardPaying, .voucher = window, .shortChange = window};
  }
  QCoro::Task<std::optional<CompletedSale>> open(bool keep = false) {
    return showPaymentDialog(screen(), services(), keep);
  }

  void start() {
    window = FakePaymentWindow();
    byHand = FakeCardByHand();
    clock = std::make_unique<FakeClock>();
    ui = std::make_unique<QmlHarness>();
    QVERIFY2(ui->load("import QtQuick\nItem { width: 1440; height: 900 }\n"), qPrintable(ui->errors()));
    till = std::make_unique<CardTill>(*clock);
  }
  void stop() {
    till.reset();
    ui.reset();
    clock.reset();
  }
};
