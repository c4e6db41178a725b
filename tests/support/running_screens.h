// What the tests that drive the running till's screens share: a PC without
// speakers, and a way to let the screens and the fake clock run until
// something shows.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include <qcoro/qcorotask.h>

#include "core/hardware/till_sound.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

// The PC has no speakers in tests; the reminders it would ring are counted.
class QuietSound final : public TillSound {
 public:
  int reminders = 0;
  int unknownBarcodes = 0;
  QCoro::Task<> memberChime() override { co_return; }
  QCoro::Task<> unknownBarcode() override {
    ++unknownBarcodes;
    co_return;
  }
  QCoro::Task<> zReminder() override {
    ++reminders;
    co_return;
  }
  QCoro::Task<> prepareCard() override { co_return; }
  QCoro::Task<> cardProcessing() override { co_return; }
};

// Lets the screens settle and their events run until `quietMs` pass without
// `done`, then moves the clock on to its next timer (a second at most);
// `rounds` times at most. True once `done` holds.
template <typename Done>
bool pumpScreens(QmlHarness* ui, FakeClock& clock, Done done, int rounds = 60, int quietMs = 60) {
  for (int i = 0; i < rounds; ++i) {
    if (ui) ui->settle();
    if (done()) return true;
    bool quiet = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&quiet] { quiet = true; });
    probe.start(quietMs);
    while (!quiet && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (done()) return true;
    const Micros next = clock.nextDueIn();
    if (next >= Micros(0)) clock.advance(std::min<Micros>(next, Millis(1000)));
  }
  return done();
}
