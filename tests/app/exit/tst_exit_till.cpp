// The window-close guard and the exit of the till, on screen: which screens
// may close, the exit question and its answers, and a failed exit.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

#include "app/exit/exit_till.h"
#include "app/exit/till_close_guard.h"
#include "keelson/widgets/toasts.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

class FakeWindow final : public WindowControls {
 public:
  void interceptClose(std::function<void()> onClose) override { closeButton = std::move(onClose); }
  void setClosable(bool value) override { closable = value; }
  void destroyWindow() override {
    if (failToDestroy) throw std::runtime_error("window manager refused");
    destroyed = true;
  }
  std::function<void()> closeButton;
  std::optional<bool> closable;
  bool destroyed = false;
  bool failToDestroy = false;
};

const QByteArray kScreens = R"(
import QtQuick
import Vantrel.App
Item {
  width: 1440; height: 900
  property bool saleShown: true
  property bool secondShown: false
  Loader {
    active: parent.saleShown
    sourceComponent: TillCloseGate { objectName: "sale"; mayClose: false }
  }
  Loader {
    active: parent.secondShown
    sourceComponent: TillCloseGate { objectName: "login"; mayClose: true }
  }
}
)";

const QByteArray kScreen = R"(
import QtQuick
Item { objectName: "screen"; width: 1440; height: 900 }
)";

QString toastText() {
  QQuickItem* toast = currentToast();
  return toast ? toast->property("message").toString() : QString();
}

}  // namespace

// Leaving the till with what each step did written down by the test.
class ExitSteps final : public ExitTillSteps {
 public:
  ExitSteps(bool shiftOpen, std::function<void()> signOut, std::function<void()> quit)
      : _shiftOpen(shiftOpen), _signOut(std::move(signOut)), _quit(std::move(quit)) {}

  [[nodiscard]] bool shiftOpen() const override { return _shiftOpen; }
  QCoro::Task<void> lockTill() override {
    _signOut();
    co_return;
  }
  void quit() override { _quit(); }

 private:
  bool _shiftOpen;
  std::function<void()> _signOut;
  std::function<void()> _quit;
};

class TestExitTill : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    TillCloseGuard::instance().reset();
    if (QQuickItem* toast = currentToast()) toast->setProperty("message", QString());
  }

  void theSaleScreenCannotCloseTheWindow() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreens), qPrintable(harness.errors()));
    auto window = std::make_shared<FakeWindow>();
    QList<QQuickItem*> exits;
    TillCloseGuard::instance().setExitTill([&](QQuickItem* screen) { exits.append(screen); });
    TillCloseGuard::instance().start(window);
    QCOMPARE(window->closable, false);

    window->closeButton();
    QCOMPARE(toastText(), QString("Lock the till first."));
    QVERIFY(exits.isEmpty());
    QVERIFY(!window->destroyed);
  }

  void aScreenThatMayCloseAsksToExit() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreens), qPrintable(harness.errors()));
    auto window = std::make_shared<FakeWindow>();
    QList<QQuickItem*> exits;
    TillCloseGuard::instance().setExitTill([&](QQuickItem* screen) { exits.append(screen); });
    TillCloseGuard::instance().start(window);

    // Moving from the sale screen to sign-in: the new gate attaches, and the
    // old one going afterwards does not take it away.
    harness.root()->setProperty("secondShown", true);
    harness.settle();
    QCOMPARE(window->closable, true);
    harness.root()->setProperty("saleShown", false);
    harness.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!harness.find("sale"));
    QCOMPARE(TillCloseGuard::instance().attached(), harness.find("login"));

    window->closeButton();
    QCOMPARE(exits, QList<QQuickItem*>{harness.find("login")});
    QVERIFY(!window->destroyed);
  }

  void withNoGateACloseRequestQuits() {
    auto window = std::make_shared<FakeWindow>();
    TillCloseGuard::instance().start(window);
    window->closeButton();
    QVERIFY(window->destroyed);
    QCOMPARE(window->closable, true);
  }

  void aRealWindowKeepsItsCloseButtonForTheGuard() {
    QQuickWindow window;
    window.resize(400, 300);
    window.show();
    auto controls = std::make_shared<QtWindowControls>(&window);
    int asked = 0;
    controls->interceptClose([&] { ++asked; });
    controls->setClosable(false);
    QVERIFY(!window.flags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window.close());
    QCOMPARE(asked, 1);
    QVERIFY(window.isVisible());
    controls->setClosable(true);
    QVERIFY(window.flags().testFlag(Qt::WindowCloseButtonHint));
  }

  void theQuestionSaysTheShiftStaysOpen_data() {
    QTest::addColumn<bool>("shiftOpen");
    QTest::newRow("shift open") << true;
    QTest::newRow("no shift") << false;
  }
  void theQuestionSaysTheShiftStaysOpen() {
    QFETCH(bool, shiftOpen);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto answer = askToExitTill(qobject_cast<QQuickItem*>(harness.root()), shiftOpen);
    harness.settle();
    QVERIFY(harness.find("exit-till-exit"));
    QCOMPARE(harness.find("exit-till-body")->isVisible(), shiftOpen);
    if (shiftOpen) QCOMPARE(harness.find("exit-till-body")->property("text").toString(), "Your shift stays open.");
    harness.saveScreen(shiftOpen ? "exit-till-shift-open" : "exit-till-no-shift");
    harness.click("exit-till-close");
    QVERIFY(!awaitTask(answer));
  }

  void exitSignsOutThenQuits_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Exit") << true;
    QTest::newRow("Close") << false;
  }
  void exitSignsOutThenQuits() {
    QFETCH(bool, confirm);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    QStringList happened;
    ExitSteps steps(
        true, [&] { happened << "signed out"; }, [&] { happened << "quit"; });
    auto exiting = exitTill(qobject_cast<QQuickItem*>(harness.root()), steps);
    harness.settle();
    harness.click(confirm ? "exit-till-exit" : "exit-till-close");
    awaitTask(exiting);
    QCOMPARE(happened, (confirm ? QStringList{"signed out", "quit"} : QStringList{}));
  }

  void aFailedExitSaysToTryAgain() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto window = std::make_shared<FakeWindow>();
    window->failToDestroy = true;
    TillCloseGuard::instance().start(window);
    bool signedOut = false;
    ExitSteps steps(
        false, [&] { signedOut = true; }, [] { TillCloseGuard::instance().quit(); });
    auto exiting = exitTill(qobject_cast<QQuickItem*>(harness.root()), steps);
    harness.settle();
    harness.click("exit-till-exit");
    awaitTask(exiting);
    QVERIFY(signedOut);
    QCOMPARE(toastText(), QString("Couldn\u2019t close the till. Try again."));
  }
};

QTEST_MAIN(TestExitTill)
#include "tst_exit_till.moc"
