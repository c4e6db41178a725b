// The sign-in screen on screen, driven by taps and typing: the demo owner
// approves the PC step by step (e-mail, two-step code, shop, ready) and a
// demo member signs in by name and PIN; the till list with its in-use
// wording and the move question; the two-step-not-set-up step. Each step is
// saved as a picture for review.
#include <QQuickItem>
#include <QTest>

#include "core/net/till_refusal.h"
#include "features/auth/data/mock_auth_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/staff_login/presentation/fake_login_session.h"
#include "features/staff_login/presentation/login_controller.h"
#include "keelson/api/api_exception.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

using namespace std::chrono_literals;

namespace {

// The screen stands alone and sets no properties of its own; its controller comes from the map
// that withController builds.
const QByteArray kScreen = R"(
import QtQuick
import Vantrel.StaffLogin

LoginScreen {}
)";

// The map carries a bare pointer and owns nothing. The tests declare the controller before the
// harness, so the harness and its screen are destroyed first.
QVariantMap withController(LoginController& controller) {
  return {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller)}};
}

// An item that does not exist counts as not shown, so !shown holds for a step that was never built
// as well as for a hidden one. An item inside a hidden parent is not visible either.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// The marker keeps a missing item apart from an empty one: the check that a refused code empties
// its box compares with an empty string, and an absent box would fail it.
QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The visible keypad key that types `text` (pad keys carry no names).
QQuickItem* padKey(QmlHarness& harness, const QString& text) {
  // Goes through the keypad's items level by level from its root. If there is no keypad the list
  // starts with a null, which is skipped, and the search ends with nullptr.
  QList<QQuickItem*> pending{harness.find(QStringLiteral("staff-keypad"))};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item) continue;
    // An item has to have an action property as well as the right keyText, so another item that
    // carries the same text is passed over.
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

// Taps the on-screen keys one after another. A key that cannot be found is recorded as a failure
// with its character, and the tapping stops there.
void tapKeys(QmlHarness& harness, const QString& keys) {
  for (const QChar key : keys) {
    QQuickItem* item = padKey(harness, QString(key));
    QVERIFY2(item, qPrintable(QStringLiteral("no key ") + key));
    harness.click(item);
  }
}

// The click comes first to give the box the focus, because typing goes to whatever has it.
void typeInto(QmlHarness& harness, const QString& name, const QString& text) {
  harness.click(name);
  harness.type(text);
}

// The one noon of the till list test: its clock starts here, the exception carries it as the
// server's time, and last-seen times are counted back from it.
Instant atNoon() { return *parseIso(QStringLiteral("2025-03-09T12:00:00Z")); }

// seenBefore is how long before noon the till was last seen: 2min gives 11:58 and 3h gives 09:00,
// while nullopt leaves the time unset, as for a till waiting for a PC. An active till is also
// given unsent changes.
TillChoice offered(const char* id, const char* name, bool active, std::optional<Micros> seenBefore,
                   const char* device = nullptr) {
  TillChoice choice;
  choice.id = QString::fromLatin1(id);
  choice.name = QString::fromLatin1(name);
  choice.active = active;
  if (seenBefore) choice.lastSeenAt = atNoon() - *seenBefore;
  if (device) choice.deviceName = QString::fromLatin1(device);
  choice.hasUnsent = active;
  return choice;
}

}  // namespace

// The tests share one rhythm: tap or type, move the fake clock so that the pending answer comes,
// let the screen settle, then look. The clock is made first in each test, so the controller's
// waits fall under it and nothing depends on real time. Items are found by name, and the session
// fake records what the controller hands over.
class TestLoginScreen : public QObject {
  Q_OBJECT
 private slots:
  // The noted refusal is shared by the whole process. One test notes a taken-over till, and left
  // in place it would show the moved note on the next test's owner step.
  void init() {
    resetShopTimeForTests();
    TillRefusal::clear();
  }
  void cleanup() {
    resetShopTimeForTests();
    TillRefusal::clear();
  }

  // The mock repository answers after kDelay on the fake clock, so the sign-in, both codes and the
  // choice of shop each need the clock advanced before the next step is on screen.
  void theDemoOwnerApprovesThePcAndADemoMemberSignsIn() {
    FakeClock clock;
    FakeLoginSession session;
    auto staff = std::make_shared<MockStaffRepository>();
    LoginController controller(std::make_shared<MockAuthRepository>(), staff, session);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen, withController(controller)), qPrintable(harness.errors()));
    // Loading the screen tells the session once that sign-in is being shown.
    QCOMPARE(session.shown, 1);

    // The owner step; Sign in with nothing typed says what is missing.
    QVERIFY(shown(harness, "auth-Email"));
    QVERIFY(shown(harness, "auth-Password"));
    QVERIFY(!shown(harness, "till-moved-note"));
    QVERIFY(shown(harness, "auth-brand"));
    harness.saveScreen(QStringLiteral("login-owner"));
    harness.click(QStringLiteral("sign-in"));
    harness.settle();
    QVERIFY(shown(harness, "auth-error"));
    QCOMPARE(textOf(harness, "failure-note-text"), QStringLiteral("Enter your email and password."));
    harness.saveScreen(QStringLiteral("login-owner-missing"));

    typeInto(harness, QStringLiteral("auth-Email"), MockAuthRepository::kDemoOwnerEmail);
    typeInto(harness, QStringLiteral("auth-Password"), MockAuthRepository::kDemoPassword);
    harness.click(QStringLiteral("sign-in"));
    harness.settle();
    // The clock has not moved since the tap, so the sign-in is still waiting. This is the moment
    // at which the button shows its busy wording.
    QCOMPARE(harness.find(QStringLiteral("sign-in"))->property("label").toString(), QStringLiteral("Signing in…"));
    clock.advance(MockAuthRepository::kDelay);
    harness.settle();

    // The two-step code: Continue waits for the sixth digit.
    QVERIFY(shown(harness, "two-step-code"));
    QVERIFY(shown(harness, "two-step-back"));
    harness.click(QStringLiteral("two-step-code"));
    harness.type(QStringLiteral("11111"));
    harness.settle();
    // The button is on screen with five digits but does not act; the sixth turns acts on.
    QVERIFY(!harness.find(QStringLiteral("two-step-continue"))->property("acts").toBool());
    harness.saveScreen(QStringLiteral("login-code"));
    harness.type(QStringLiteral("1"));
    harness.settle();
    QVERIFY(harness.find(QStringLiteral("two-step-continue"))->property("acts").toBool());
    harness.click(QStringLiteral("two-step-continue"));
    clock.advance(MockAuthRepository::kDelay);
    harness.settle();
    QVERIFY(shown(harness, "auth-error"));
    QCOMPARE(textOf(harness, "failure-note-text"),
             QStringLiteral("That code isn’t right. Type the one on screen now."));
    QCOMPARE(textOf(harness, "two-step-code"), QString());
    harness.saveScreen(QStringLiteral("login-code-wrong"));
    // The first key takes the message away.
    harness.click(QStringLiteral("two-step-code"));
    // The code is typed in two parts, so that the message can be seen to go after one digit, while
    // the code is still incomplete.
    harness.type(MockAuthRepository::kDemoTwoStepCode.left(1));
    harness.settle();
    QVERIFY(!shown(harness, "auth-error"));
    harness.type(MockAuthRepository::kDemoTwoStepCode.mid(1));
    harness.click(QStringLiteral("two-step-continue"));
    clock.advance(MockAuthRepository::kDelay);
    harness.settle();

    // Two shops of one business: each with its address.
    const QVariantList shops = controller.shops();
    // The shop's id, name and address are read from the controller and not written out here, so
    // the test follows the demo data when that changes.
    QCOMPARE(shops.size(), 2);
    const QString firstShop = shops.first().toMap().value("id").toString();
    QVERIFY(shown(harness, "shop-" + firstShop));
    QCOMPARE(textOf(harness, "shop-" + firstShop + "-detail"), shops.first().toMap().value("detail").toString());
    harness.saveScreen(QStringLiteral("login-shop"));
    harness.click("shop-" + firstShop);
    clock.advance(MockAuthRepository::kDelay);
    harness.settle();

    // Ready, then staff sign-in with the demo shop's staff.
    QVERIFY(shown(harness, "till-ready"));
    QCOMPARE(textOf(harness, "ready-till"), shops.first().toMap().value("name").toString() + " · Till 1");
    harness.saveScreen(QStringLiteral("login-ready"));
    harness.click(QStringLiteral("go-till"));
    clock.runDue();
    harness.settle();
    // Finishing hands the session its till, and the shop and business lines below are compared
    // with that till.
    QCOMPARE(session.finished.size(), 1);
    QVERIFY(shown(harness, "auth-keypad-panel"));
    QVERIFY(!shown(harness, "auth-brand"));
    QCOMPARE(textOf(harness, "till-shop"), session.till->site.name);
    QCOMPARE(textOf(harness, "till-business"), session.till->organisationName + " · Till 1");
    QVERIFY(shown(harness, "staff-select"));
    QCOMPARE(controller.entry()->people()->size(), demoStaff().size());
    harness.saveScreen(QStringLiteral("login-staff"));

    // The rows of the open name list are named after the person's id, so the third demo person is
    // tapped by id and not by position.
    const QString cashier = demoStaff().at(2).id;
    harness.click(QStringLiteral("staff-select"));
    harness.settle();
    harness.click("staff-select-" + cashier);
    harness.settle();
    // Six digits submit by themselves, so no other key is tapped after the wrong PIN.
    tapKeys(harness, QStringLiteral("111111"));
    clock.runDue();
    harness.settle();
    QVERIFY(shown(harness, "staff-message"));
    QVERIFY(session.signedIn.isEmpty());
    // The refused PIN leaves one entry in the journal, and nobody is signed in by it.
    QCOMPARE(session.journal.size(), 1);
    harness.saveScreen(QStringLiteral("login-staff-refused"));

    // Tapped without clearing anything or choosing the name again: the refusal emptied the PIN and
    // kept the person picked.
    tapKeys(harness, MockStaffRepository::kDemoPin);
    clock.runDue();
    harness.settle();
    QCOMPARE(session.signedIn.size(), 1);
    QCOMPARE(session.signedIn.first().id, cashier);
  }

  // The scripted repository answers its calls in order: the first asks for a till, the second
  // finishes. The count of calls therefore tells whether the controller has gone on or is still
  // waiting for the owner.
  void theTillListSaysWhichTillsAreInUseAndAsksBeforeTakingOneOver() {
    FakeClock clock(atNoon());
    // Noted before the controller and the screen are made, so the owner step opens with the note
    // that this till was moved to another PC.
    TillRefusal::note(ApiException(QStringLiteral("unauthorized"), QStringLiteral("Till not recognised"), 401,
                                   std::nullopt, nlohmann::ordered_json{{"reason", "taken_over"}}));
    FakeLoginSession session;
    auto auth = std::make_shared<ScriptedAuth>();
    auth->thenThrow(ChooseTillException(QStringLiteral("site-b"),
                                        {offered("till-1", "Front till", false, std::nullopt),
                                         offered("till-2", "Back till", true, 2min, "BACK-OFFICE-PC"),
                                         offered("till-3", "Kiosk till with a long name by the door", true, 3h)},
                                        QStringLiteral("Europe/London"), atNoon()));
    auth->thenFinish(highStreetTill());
    LoginController controller(auth, std::make_shared<MockStaffRepository>(), session);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen, withController(controller)), qPrintable(harness.errors()));

    QVERIFY(shown(harness, "till-moved-note"));
    harness.saveScreen(QStringLiteral("login-owner-moved"));
    typeInto(harness, QStringLiteral("auth-Email"), QStringLiteral("owner@shop.example"));
    typeInto(harness, QStringLiteral("auth-Password"), QStringLiteral("secret-pw"));
    // Return in the password box signs in, without a tap on the button.
    harness.key(Qt::Key_Return);
    clock.runDue();
    harness.settle();

    QCOMPARE(textOf(harness, "till-till-1-detail"), QStringLiteral("Waiting for a PC"));
    QCOMPARE(textOf(harness, "till-till-2-detail"), QStringLiteral("Already in use"));
    QCOMPARE(textOf(harness, "till-till-3-detail"), QStringLiteral("Already in use"));
    QQuickItem* recent = harness.find(QStringLiteral("till-till-2-detail"));
    QQuickItem* old = harness.find(QStringLiteral("till-till-3-detail"));
    // Both tills have the same words, so how recently they were seen shows in the colour and the
    // weight: two minutes ago stands out more than three hours ago.
    QVERIFY(recent->property("color") != old->property("color"));
    QVERIFY(recent->property("font").value<QFont>().weight() > old->property("font").value<QFont>().weight());
    QVERIFY(shown(harness, "new-till"));
    harness.saveScreen(QStringLiteral("login-till"));

    harness.click(QStringLiteral("till-till-2"));
    clock.runDue();
    harness.settle();
    QVERIFY(shown(harness, "move-till-confirm"));
    QVERIFY(shown(harness, "move-till-recent"));
    // Still one call: tapping a till in use opens the question, and nothing is sent until it is
    // confirmed.
    QCOMPARE(auth->calls.size(), 1);
    harness.saveScreen(QStringLiteral("login-move-till"));
    harness.click(QStringLiteral("move-till-confirm"));
    clock.runDue();
    harness.settle();
    QCOMPARE(auth->calls.size(), 2);
    // The second call carries the chosen till with the owner's yes to taking it over.
    QCOMPARE(auth->calls.last().answers.pick, (TillPick{QStringLiteral("till-2"), true}));
    QVERIFY(shown(harness, "till-ready"));
  }

  void twoStepSignInThatIsNotSetUpSendsTheOwnerBack() {
    FakeClock clock;
    FakeLoginSession session;
    auto auth = std::make_shared<ScriptedAuth>();
    auth->thenThrow(TwoStepException(TwoStepNeed::setup));
    LoginController controller(auth, std::make_shared<MockStaffRepository>(), session);
    // Typed straight into the controller before the screen is loaded, since this test is about the
    // step after sign-in.
    controller.typeEmail(QStringLiteral("owner@shop.example"));
    controller.typePassword(QStringLiteral("secret-pw"));
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen, withController(controller)), qPrintable(harness.errors()));
    harness.click(QStringLiteral("sign-in"));
    clock.runDue();
    harness.settle();
    QVERIFY(shown(harness, "two-step-setup"));
    harness.saveScreen(QStringLiteral("login-two-step-setup"));
    harness.click(QStringLiteral("two-step-back"));
    clock.runDue();
    harness.settle();
    QVERIFY(shown(harness, "auth-Email"));
    // Back also cancels the approval at the repository, once, and does not merely change the step.
    QCOMPARE(auth->cancels, 1);
  }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
