// The "Enter code" dialog and the Data tab it unlocks: nothing happens before
// the sixth digit, a wrong code empties the boxes and turns them red until
// typing starts again, five wrong codes shut the gate for a minute even
// across reopenings, the right code opens the tab selected with its footer
// buttons, a rebuild goes ahead only after "Rebuild" in its question, and all
// of it is drawn for review.
#include <QSignalSpy>
#include <QTest>

#include "core/db/till_db_fixture.h"
#include "features/hardware/presentation/data_code_entry.h"
#include "hardware_check_fixture.h"
#include "support/qml_harness.h"

namespace {

const QByteArray kKey("this till's own secret");
const QDate kDay(2025, 3, 9);

// A sync side that does as it is told.
class QuietSync : public TillDataSync {
 public:
  int clears = 0;
  QCoro::Task<void> disconnectAndClear() override {
    ++clears;
    co_return;
  }
  QCoro::Task<void> reconnect() override { co_return; }
  QCoro::Task<bool> catchUpProducts() override { co_return true; }
};

QString wrongCode(const QString& right) {
  return right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

const QByteArray kDialog =
    "import QtQuick\nimport Vantrel.Hardware\n"
    "Item { id: root; width: 1440; height: 900; property var controller\n"
    "  function open() { dialog.open() }\n"
    "  HardwareCheckDialog { id: dialog; anchors.fill: parent; controller: root.controller } }\n";

// Three taps on the version label: what asks for the code.
void tapTheVersion(QmlHarness& harness) {
  for (int i = 0; i < 3; ++i) harness.click("hardware-version");
  harness.settle();
  harness.finishAnimations();
}

// Shows the dialog of `controller` and asks for the code.
void askForTheCode(QmlHarness& harness, HardwareCheckController* controller) {
  QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
  QMetaObject::invokeMethod(harness.root(), "open");
  harness.settle();
  tapTheVersion(harness);
}

}  // namespace

class TestDataCodeEntry : public QObject {
  Q_OBJECT

 private slots:
  void theSixthDigitDecides() {
    FakeClock clock;
    auto log = std::make_shared<DeviceLog>();
    DataCodeEntry entry(std::make_shared<DataCodeGate>(kKey, log), [] { return kDay; });
    QSignalSpy accepted(&entry, &DataCodeEntry::accepted);
    const QString right = dataCodeFor(kDay, kKey);

    entry.type(wrongCode(right).left(5));
    QCOMPARE(entry.text().size(), 5);
    QVERIFY(log->entries().empty());
    entry.type(wrongCode(right));
    QVERIFY(entry.refused());
    QCOMPARE(entry.text(), QString());
    QCOMPARE(entry.warning(), QStringLiteral("That code isn’t right. Try again."));
    entry.type(QStringLiteral("1"));
    QVERIFY(!entry.refused());
    QCOMPARE(entry.warning(), QString());

    entry.type(right);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(log->entries().size(), std::size_t(2));
  }

  void fiveWrongCodesShutTheGateAcrossReopenings() {
    FakeClock clock;
    auto gate = std::make_shared<DataCodeGate>(kKey, nullptr);
    const QString right = dataCodeFor(kDay, kKey);
    for (int i = 0; i < 5; ++i) {
      DataCodeEntry entry(gate, [] { return kDay; });
      entry.type(wrongCode(right));
    }
    DataCodeEntry again(gate, [] { return kDay; });
    QSignalSpy accepted(&again, &DataCodeEntry::accepted);
    again.type(right);
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(again.warning(), QStringLiteral("Too many wrong codes. Wait a minute, then try again."));
    clock.advance(std::chrono::seconds(60));
    again.type(right);
    QCOMPARE(accepted.size(), 1);
  }

  void theRightCodeOpensTheDataTab() {
    HardwareCheckFixture fixture(HardwareConfig{});
    TillDbFixture till;
    const QString right = dataCodeFor(QDate(2025, 3, 9), kKey);
    auto inputs = fixture.inputs();
    inputs.dataCodeGate = std::make_shared<DataCodeGate>(kKey, fixture.log);
    auto sync = std::make_shared<QuietSync>();
    auto session = std::make_shared<DataTabSession>();
    session->summary = SyncSummary{.live = true, .online = true};
    inputs.dataTab = DataPanel::Inputs{
        .data = std::make_shared<TillData>(till.db, sync), .sync = session, .sale = session, .log = fixture.log};
    auto owned = std::make_unique<HardwareCheckController>(inputs);
    auto* controller = owned.get();
    QmlHarness harness;
    askForTheCode(harness, controller);
    QVERIFY(controller->codeEntry());
    harness.type(wrongCode(right));
    harness.settle();
    QVERIFY(harness.find("data-code-wrong")->isVisible());
    harness.saveScreen("hardware-check-data-code-refused");

    // Closing without the code leaves the tab hidden; three taps ask again.
    controller->codeDismissed();
    harness.settle();
    QVERIFY(!controller->codeEntry());
    QCOMPARE(controller->tabs(), QVariantList{QStringLiteral("Devices")});
    tapTheVersion(harness);
    QVERIFY(controller->codeEntry());
    harness.type(right);
    harness.settle();
    harness.finishAnimations();
    QVERIFY(!controller->codeEntry());
    QVERIFY(controller->dataTabSelected());
    QTRY_VERIFY(harness.find("data-unsent") && harness.find("data-unsent")->isVisible());
    QTRY_VERIFY(harness.find("data-known"));
    QVERIFY(harness.find("data-fetch") && harness.find("data-rebuild"));
    harness.saveScreen("hardware-check-data-tab");

    // "No" leaves the data alone; "Rebuild" starts it.
    QSignalSpy asked(controller->dataPanel(), SIGNAL(rebuildAsked()));
    harness.click("data-rebuild");
    QTRY_COMPARE(asked.size(), 1);
    harness.settle();
    harness.finishAnimations();
    QTRY_VERIFY(harness.find("close-question-yes") && harness.find("close-question-yes")->isVisible());
    harness.saveScreen("hardware-check-rebuild-question");
    harness.click("close-question-no");
    harness.settle();
    harness.finishAnimations();
    QCOMPARE(sync->clears, 0);
    harness.click("data-rebuild");
    QTRY_COMPARE(asked.size(), 2);
    harness.settle();
    harness.finishAnimations();
    QTRY_VERIFY(harness.find("close-question-yes") && harness.find("close-question-yes")->isVisible());
    harness.click("close-question-yes");
    QTRY_COMPARE(sync->clears, 1);
    harness.settle();
    QTRY_VERIFY(harness.find("data-said") && harness.find("data-said")->isVisible());
    QCOMPARE(harness.find("data-said")->property("text").toString(), QStringLiteral("Downloading your data again."));
    QCOMPARE(fixture.log->entries().back().op, QStringLiteral("rebuild till data"));

    harness.click("hardware-tab-devices");
    harness.settle();
    QVERIFY(!controller->dataTabSelected());
    QVERIFY(!harness.find("data-fetch") || !harness.find("data-fetch")->isVisible());
  }

  // A build without the code's key says so as the code dialog opens, and
  // typing checks and logs nothing.
  void aBuildWithoutAKeySaysTheTabCannotOpen() {
    HardwareCheckFixture fixture(HardwareConfig{});
    auto inputs = fixture.inputs();
    inputs.dataCodeGate = std::make_shared<DataCodeGate>(QByteArray(), fixture.log);
    auto owned = std::make_unique<HardwareCheckController>(inputs);
    auto* controller = owned.get();
    QmlHarness harness;
    askForTheCode(harness, controller);
    QVERIFY(controller->codeEntry());
    QVERIFY(harness.find("data-code-wrong")->isVisible());
    QCOMPARE(harness.find("data-code-wrong")->property("text").toString(),
             QStringLiteral("This till was built without a Data tab code."));
    harness.type(dataCodeFor(shopTime(tillNow()).date(), QByteArray()));
    harness.settle();
    QVERIFY(controller->codeEntry());
    QCOMPARE(controller->tabs(), QVariantList{QStringLiteral("Devices")});
    QVERIFY(fixture.log->entries().empty());
    harness.saveScreen("hardware-check-data-code-no-key");
  }
};

QTEST_MAIN(TestDataCodeEntry)
#include "tst_data_code_entry.moc"
