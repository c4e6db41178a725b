// The getting-started guide: its device document, its checklist rows, how it
// notices a barcode scanner, its buttons, and the screen as drawn.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "app/getting_started/getting_started_guide.h"
#include "app/getting_started/getting_started_store.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// A disk that fails on documents while secrets still work, so a test can reach the error paths of
// the class under test. The three document calls contain no co_await or co_return, so they are
// plain functions and throw at the call itself, not when a returned task is awaited.
class BrokenStore final : public LocalStore {
 public:
  QCoro::Task<std::optional<LocalDocument>> readJson(QString) override { throw std::runtime_error("disk gone"); }
  QCoro::Task<> writeJson(QString, LocalDocument) override { throw std::runtime_error("disk gone"); }
  QCoro::Task<> deleteJson(QString) override { throw std::runtime_error("disk gone"); }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

// Diagnostics that open when allowed, noting each device they open on.
struct Diagnostics : GuideDiagnostics {
  bool allowed = true;
  QList<DeviceKind> opened;

  QCoro::Task<bool> allowAdmin(QQuickItem*) override { co_return allowed; }
  QCoro::Task<void> showHardwareCheck(DeviceKind kind, QQuickItem*) override {
    opened.append(kind);
    co_return;
  }
};

// Inherits Diagnostics and passes itself to the guide, so a test can flip allowed or read opened
// on the same object. The base is complete before guide is initialised, which makes *this usable
// there.
struct Guide : Diagnostics {
  int mainPresses = 0;
  GettingStartedGuide guide{"Skip for now", *this};

  Guide() {
    QObject::connect(&guide, &GettingStartedGuide::mainPressed, [this] { ++mainPresses; });
  }

  [[nodiscard]] GuideRow row(DeviceKind kind) const {
    for (const GuideRow& row : guide.rows())
      if (row.kind == kind) return row;
    return {};
  }
  // Sends each character with its Unicode value as the key code, which for digits equals the Qt
  // key code: '5' is 0x35, the same as Qt::Key_5. The clock is not moved between keys, so on a
  // fake clock they arrive with no gap.
  void typeKeys(const QString& keys) {
    for (QChar c : keys) guide.keyPressed(c.unicode(), QString(c));
  }
};

}  // namespace

class TestGettingStarted : public QObject {
  Q_OBJECT

 private slots:
  void onlyPendingTrueMeansPending_data() {
    QTest::addColumn<QString>("document");  // "-": none
    QTest::addColumn<bool>("pending");
    QTest::newRow("no document") << "-" << false;
    QTest::newRow("without pending") << R"({"other":true})" << false;
    QTest::newRow("pending false") << R"({"pending":false})" << false;
    QTest::newRow("pending as text") << R"({"pending":"true"})" << false;
    QTest::newRow("pending true") << R"({"pending":true})" << true;
  }
  void onlyPendingTrueMeansPending() {
    QFETCH(QString, document);
    QFETCH(bool, pending);
    auto local = std::make_shared<MemoryLocalStore>();
    if (document != "-") awaitTask(local->writeJson("getting_started", LocalDocument::parse(document.toStdString())));
    GettingStartedStore store(local);
    QCOMPARE(awaitTask(store.read()), pending);
  }

  void skippingTheGuideDeletesTheDocument() {
    auto local = std::make_shared<MemoryLocalStore>();
    auto store = std::make_shared<GettingStartedStore>(local);
    // Starts as not pending, so show() and done() are both real changes and pendingChanged fires
    // twice.
    GettingStarted flag(store, false);
    QSignalSpy changed(&flag, &GettingStarted::pendingChanged);
    flag.show();
    QVERIFY(flag.pending());
    QCOMPARE(awaitTask(local->readJson("getting_started")), LocalDocument({{"pending", true}}));
    flag.done();
    QVERIFY(!flag.pending());
    QCOMPARE(changed.size(), 2);
    // done() has to remove the document, not store pending as false.
    QCOMPARE(awaitTask(local->readJson("getting_started")), std::nullopt);
    QVERIFY(!awaitTask(store->read()));  // the next start goes straight on
  }

  // A read that throws must answer false instead of passing the error on. A failed write in show()
  // is swallowed as well, and the flag in memory still turns true.
  void aBrokenStoreCountsAsNotPendingAndKeepsTheFlag() {
    auto store = std::make_shared<GettingStartedStore>(std::make_shared<BrokenStore>());
    QVERIFY(!awaitTask(store->read()));
    GettingStarted flag(store, false);
    flag.show();
    QVERIFY(flag.pending());
  }

  void statusOfEachDevice_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("light");  // "-": not read yet; "active"; "problem:words"; "off:words"
    QTest::addColumn<bool>("cardLinked");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("button");
    const int printer = int(DeviceKind::printer), terminal = int(DeviceKind::terminal),
              scanner = int(DeviceKind::scanner), display = int(DeviceKind::display);
    QTest::newRow("printer not read yet") << printer << "-" << false << "Checking"
                                          << "neutral"
                                          << "Set up";
    QTest::newRow("printer ready") << printer << "active" << false << "Active"
                                   << "green"
                                   << "Check";
    QTest::newRow("printer out of paper") << printer << "problem:Paper out" << false << "Paper out"
                                          << "amber"
                                          << "Check";
    QTest::newRow("printer off") << printer << "off:Not set up" << false << "Not set up"
                                 << "neutral"
                                 << "Set up";
    // The light says Offline, but an unlinked card machine shows "Not linked" in its place. The
    // next row has the same light with the link on and shows the light's own words.
    QTest::newRow("card machine not linked") << terminal << "off:Offline" << false << "Not linked"
                                             << "neutral"
                                             << "Set up";
    QTest::newRow("card machine linked but off") << terminal << "off:Offline" << true << "Offline"
                                                 << "neutral"
                                                 << "Set up";
    // A problem outranks the absent link: the words "No answer" are kept although cardLinked is
    // false.
    QTest::newRow("card machine problem while not linked") << terminal << "problem:No answer" << false << "No answer"
                                                           << "amber"
                                                           << "Check";
    // With no light set, the scanner says "No scan yet" where the printer says "Checking", and its
    // button is "Check" where the printer has "Set up".
    QTest::newRow("scanner not seen") << scanner << "-" << false << "No scan yet"
                                      << "neutral"
                                      << "Check";
    // The word "Closed" from the light is replaced by "Not open", unlike the printer, whose off
    // words are shown as they come.
    QTest::newRow("display closed") << display << "off:Closed" << false << "Not open"
                                    << "neutral"
                                    << "Set up";
  }
  void statusOfEachDevice() {
    QFETCH(int, kind);
    QFETCH(QString, light);
    QFETCH(bool, cardLinked);
    QFETCH(QString, status);
    QFETCH(QString, tone);
    QFETCH(QString, button);
    Guide guide;
    guide.guide.setCardMachineLinked(cardLinked);
    if (light == "active") guide.guide.setLight(DeviceKind(kind), DeviceLight{Light::active, QStringLiteral("Ready")});
    // mid() cuts off the prefix: "problem:" has 8 characters, so "problem:Paper out" leaves "Paper
    // out"; "off:" has 4. A "-" matches none of the three tests, so no light is set and the row
    // keeps its starting state.
    if (light.startsWith("problem:")) guide.guide.setLight(DeviceKind(kind), DeviceLight{Light::problem, light.mid(8)});
    if (light.startsWith("off:")) guide.guide.setLight(DeviceKind(kind), DeviceLight{Light::inactive, light.mid(4)});
    const GuideRow row = guide.row(DeviceKind(kind));
    QCOMPARE(row.status, status);
    QCOMPARE(row.tone, tone);
    QCOMPARE(row.button, button);
  }

  void theChecklistOrderAndTheTillLabel() {
    Guide guide;
    QStringList names;
    for (const GuideRow& row : guide.guide.rows()) names << row.name;
    QCOMPARE(names,
             (QStringList{"Receipt printer", "Cash drawer", "Card machine", "Barcode scanner", "Customer display"}));
    // Before setTill() there is no shop name or number, which leaves just "Till " with its
    // trailing space.
    QCOMPARE(guide.guide.tillLabel(), QString("Till "));
    guide.guide.setTill(QString("Corner Shop"), 2);
    QCOMPARE(guide.guide.tillLabel(), QString("Corner Shop - Till 2"));
  }

  void aScannerIsNoticedByItsSpeed_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("pauseBeforeEnterMs");
    QTest::addColumn<bool>("seen");
    QTest::newRow("four fast characters and Enter") << "5012" << 0 << true;
    QTest::newRow("a whole barcode") << "5012345678900" << 20 << true;
    QTest::newRow("three characters") << "501" << 0 << false;
    // The table brackets two limits: four characters count and three do not, and 20 ms before
    // Enter counts while 101 ms does not. Five characters are enough here, so the pause alone
    // causes the refusal.
    QTest::newRow("a pause before Enter") << "50123" << 101 << false;
  }
  void aScannerIsNoticedByItsSpeed() {
    QFETCH(QString, keys);
    QFETCH(int, pauseBeforeEnterMs);
    QFETCH(bool, seen);
    FakeClock clock;
    Guide guide;
    guide.typeKeys(keys);
    clock.advance(Millis(pauseBeforeEnterMs));
    QCOMPARE(guide.guide.keyPressed(Qt::Key_Return, "\r"), seen);
    QCOMPARE(guide.guide.scannerSeen(), seen);
    QCOMPARE(guide.row(DeviceKind::scanner).status, seen ? QString("Active") : QString("No scan yet"));
  }

  void typingSlowlyIsNotAScanner() {
    FakeClock clock;
    Guide guide;
    for (QChar c : QString("50123")) {
      // Five characters would be enough for a scan and Enter follows after just 10 ms, so the 150
      // ms between characters is what must refuse it.
      clock.advance(150ms);
      guide.guide.keyPressed(c.unicode(), QString(c));
    }
    clock.advance(10ms);
    QVERIFY(!guide.guide.keyPressed(Qt::Key_Enter, "\r"));
  }

  void diagnosticsOpenOnlyWhenAllowed() {
    Guide guide;
    guide.allowed = false;
    guide.guide.openDevice(int(DeviceKind::drawer));
    QVERIFY(guide.opened.isEmpty());
    guide.allowed = true;
    // The same guide is asked again after a refusal and now opens the check, so a refusal must not
    // be remembered.
    guide.guide.openDevice(int(DeviceKind::drawer));
    QCOMPARE(guide.opened, QList<DeviceKind>{DeviceKind::drawer});
  }

  void theDialogClosesWithDoneAndLeavesTheFlag() {
    FakeClock clock;
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nItem { width: 1440; height: 900 }"), qPrintable(harness.errors()));
    auto store = std::make_shared<GettingStartedStore>(std::make_shared<MemoryLocalStore>());
    // This flag is not handed to showGettingStarted(), so closing the dialog leaves it pending, as
    // the last check expects.
    GettingStarted flag(store, true);
    Diagnostics diagnostics;
    // Held but not awaited yet: the task finishes when the dialog closes, and that needs the click
    // further down. The callback fills in the till on the guide that showGettingStarted()
    // supplies.
    auto showing = showGettingStarted(qobject_cast<QQuickItem*>(harness.root()), diagnostics,
                                      [](GettingStartedGuide& guide) { guide.setTill(QString("Corner Shop"), 3); });
    harness.settle();
    QCOMPARE(harness.find("getting-started-done")->property("label").toString(), QString("Done"));
    QCOMPARE(harness.find("getting-started-till")->property("text").toString(), QString("Corner Shop - Till 3"));
    harness.click("getting-started-done");
    awaitTask(showing);
    QVERIFY(flag.pending());
  }

  void theScreenAsDrawn() {
    FakeClock clock;
    // Declared before the harness, so the screen that uses this guide as its controller is
    // destroyed first.
    Guide guide;
    guide.guide.setTill(QString("Corner Shop"), 1);
    guide.guide.setLight(DeviceKind::printer, DeviceLight{Light::active, QStringLiteral("Ready")});
    guide.guide.setLight(DeviceKind::drawer, DeviceLight{Light::problem, QStringLiteral("Not connected")});
    guide.guide.setLight(DeviceKind::terminal, DeviceLight{Light::inactive, QStringLiteral("Offline")});
    QmlHarness harness;
    QVERIFY2(harness.load("import Vantrel.App\nGettingStartedScreen {}",
                          {{"controller", QVariant::fromValue(static_cast<QObject*>(&guide.guide))}}),
             qPrintable(harness.errors()));
    harness.settle();
    QVERIFY(harness.find("getting-started-printer"));
    QCOMPARE(harness.find("getting-started-terminal-status")->property("text").toString(), "Not linked");
    // These keys go through the screen and not straight to keyPressed(), so this also checks that
    // the screen passes them on. Seven characters and Return make a scan.
    harness.type("5012345");
    harness.key(Qt::Key_Return);
    harness.settle();
    QCOMPARE(harness.find("getting-started-scanner-status")->property("text").toString(), "Active");
    harness.saveScreen("getting-started");
    harness.click("getting-started-printer-open");
    QCOMPARE(guide.opened, QList<DeviceKind>{DeviceKind::printer});
    harness.click("getting-started-done");
    QCOMPARE(guide.mainPresses, 1);
  }
};

// The tests that draw QML need a GUI application object.
QTEST_MAIN(TestGettingStarted)
#include "tst_getting_started.moc"
