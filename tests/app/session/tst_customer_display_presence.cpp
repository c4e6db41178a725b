// Whether a customer display is present: a second screen makes it so, the
// screen chosen for it is preferred while attached, and once seen the
// display stays present for the run, its light then saying the screen was
// unplugged.
#include <QSignalSpy>
#include <QTest>

#include "app/session/customer_display_presence.h"

namespace {

MonitorInfo monitor(const char* id, bool primary) {
  MonitorInfo info;
  info.id = QString::fromLatin1(id);
  info.primary = primary;
  info.width = 1920;
  info.height = 1080;
  return info;
}

}  // namespace

class TestCustomerDisplayPresence : public QObject {
  Q_OBJECT

 private slots:
  void aSecondScreenMakesItPresentForTheRestOfTheRun() {
    QList<MonitorInfo> monitors{monitor("till", true)};
    CustomerDisplayPresence presence([&monitors] { return monitors; }, [] { return std::nullopt; });
    QSignalSpy changed(&presence, &ValueNotifier::changed);
    QVERIFY(!presence.present());
    QCOMPARE(presence.light().light, Light::inactive);
    QCOMPARE(presence.light().words, std::optional<QString>(QStringLiteral("No second screen")));

    monitors << monitor("side", false);
    presence.recheck();
    QVERIFY(presence.present());
    QCOMPARE(presence.light().light, Light::active);
    QCOMPARE(changed.count(), 1);

    presence.recheck();  // nothing moved
    QCOMPARE(changed.count(), 1);

    monitors.removeLast();
    presence.recheck();
    QVERIFY(presence.present());
    QCOMPARE(presence.light().light, Light::problem);
    QCOMPARE(presence.light().words, std::optional<QString>(QStringLiteral("Screen unplugged")));
    QCOMPARE(changed.count(), 2);
  }

  // A display that would not start shows on its screen's light until it starts.
  void aDisplayThatWouldNotStartIsNotAnswering() {
    QList<MonitorInfo> monitors{monitor("till", true), monitor("side", false)};
    CustomerDisplayPresence presence([&monitors] { return monitors; }, [] { return std::nullopt; });
    QSignalSpy changed(&presence, &ValueNotifier::changed);
    presence.setNotAnswering(true);
    QCOMPARE(presence.light().light, Light::problem);
    QCOMPARE(presence.light().words, std::optional<QString>(QStringLiteral("Not answering")));
    QCOMPARE(changed.count(), 1);
    monitors.removeLast();
    presence.recheck();
    QCOMPARE(presence.light().words, std::optional<QString>(QStringLiteral("Screen unplugged")));
    monitors << monitor("side", false);
    presence.recheck();
    presence.setNotAnswering(false);
    QCOMPARE(presence.light().light, Light::active);
  }

  // Only the till's own screen, even when chosen, is never the display.
  void theTillsOwnScreenIsNeverTheDisplay() {
    CustomerDisplayPresence presence([] { return QList<MonitorInfo>{monitor("till", true)}; },
                                     [] { return std::optional<QString>(QStringLiteral("till")); });
    QVERIFY(!presence.present());
  }
};

QTEST_MAIN(TestCustomerDisplayPresence)
#include "tst_customer_display_presence.moc"
