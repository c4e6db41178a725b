// Where the card windows' tests draw them: a 1440 × 900 screen offscreen on a
// fake clock over a till that takes cards through the fake card payments
// service, and the look-ups that read a window as staff would.
#pragma once

#include <QQuickItem>
#include <QTest>

#include <memory>

#include "features/payment/card_till_fixture.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

inline QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

inline bool shown(QQuickItem* item) { return item && item->isVisible(); }

struct CardWindowDesk {
  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<QmlHarness> ui;
  std::unique_ptr<CardTill> till;

  // From each test's init.
  void setUp() {
    clock = std::make_unique<FakeClock>();
    ui = std::make_unique<QmlHarness>();
    QVERIFY2(ui->load("import QtQuick\nItem { width: 1440; height: 900 }\n"), qPrintable(ui->errors()));
    till = std::make_unique<CardTill>(*clock);
  }
  // From each test's cleanup: the till goes before the screen it drew on.
  void tearDown() {
    till.reset();
    ui.reset();
    clock.reset();
  }

  [[nodiscard]] QQuickItem* screen() const { return qobject_cast<QQuickItem*>(ui->root()); }
  [[nodiscard]] QQuickItem* find(const char* name) const { return ui->find(QString::fromLatin1(name)); }
  // The title of the window on top.
  [[nodiscard]] QString title() const {
    for (QQuickItem* item : ui->findAll(QStringLiteral("dialog-title"))) {
      if (item->isVisible()) return textOf(item);
    }
    return {};
  }
};
