// The customer box and its dialogs drawn offscreen and worked as staff work
// them: typing into the field, the popover's rows and not-found panel, the
// chip that takes the customer off again, adding a new customer and the
// staff purchase PIN. Each case saves a picture for review.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "customer_fakes.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_screen/presentation/customer/new_customer_dialog.h"
#include "features/sale_screen/presentation/customer/staff_buyer_dialog.h"
#include "support/qml_harness.h"

namespace {

using namespace customer_fakes;
using namespace std::chrono_literals;

// Drives the real QML through a harness: a scene is loaded with a controller as its property,
// items are found by objectName to be clicked or typed into, and the result is read from the
// screen and from the sale, store or controller behind it. Shown joins the box's QML to the Bar
// fixture, while the dialog tests build a controller and have openDialog() load and open its
// dialog. Input needs settling before it is checked: clock and events let the answers in, then the
// harness lets the screen catch up.
bool shown(QQuickItem* item) { return item && item->isVisible(); }
// An absent item gives a marker text instead of an empty one, so comparing with an empty string
// passes only for an item that exists.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The customer box where a standard layout puts it: a strip over the sale.
const QByteArray kBoxQml = R"(
import QtQuick
import Vantrel
import Vantrel.SaleScreen
Rectangle {
    width: 1440; height: 900
    color: PosColor.canvas
    property var bar
    CustomerBox { x: 24; y: 24; width: 560; height: 70; controller: parent.bar }
    Rectangle { objectName: "elsewhere"; x: 900; y: 500; width: 200; height: 200; color: PosColor.sunken }
}
)";

// The property must carry the name openDialog() sets, and the objectName is the one it looks for,
// so change them together.
QByteArray dialogOver(const QByteArray& type) {
  return "import QtQuick\nimport Vantrel\nimport Vantrel.SaleScreen\n"
         "Rectangle { width: 1440; height: 900; color: PosColor.canvas; property var dialog\n"
         "  " +
         type + " { objectName: \"dialog-root\"; controller: parent.dialog } }\n";
}

// Loads the dialog over an empty screen and opens it once the window is there.
bool openDialog(QmlHarness& ui, const QByteArray& type, QObject* controller) {
  if (!ui.load(dialogOver(type), {{"dialog", QVariant::fromValue(controller)}})) return false;
  ui.settle();
  QMetaObject::invokeMethod(ui.find(QStringLiteral("dialog-root")), "open");
  ui.settle();
  // Without this a click or a picture could catch the dialog part-way through opening.
  ui.finishAnimations();
  return true;
}

struct Shown {
  // Declared before the harness so that it is destroyed after it: the scene is bound to the bar
  // and must go first.
  Bar t;
  QmlHarness ui;

  bool load() {
    if (!ui.load(kBoxQml, {{"bar", QVariant::fromValue(&t.bar)}})) return false;
    ui.settle();
    return true;
  }
  // The click gives the field focus, so the keys land there. Once the pause has passed, the
  // fixture settles first to bring the answers and the screen second to draw them.
  void type(const QString& text) {
    ui.click(QStringLiteral("customer-search-field"));
    ui.type(text);
    t.clock.advance(CustomerSearchBarController::kDebounce);
    t.settle();
    ui.settle();
  }
};

}  // namespace

class TestCustomerBoxUi : public QObject {
  Q_OBJECT

 private slots:
  void aCustomerFoundIsPickedAndTakenOffAgain() {
    Shown s;
    QVERIFY2(s.load(), qPrintable(s.ui.errors()));
    // 1002 is Tom's customer number and also finds a colleague, so staff and customer rows appear
    // in one popover.
    s.type(QStringLiteral("1002"));
    QVERIFY(shown(s.ui.find(QStringLiteral("customer-popover"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("staff-result-demo-staff-manager"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("customer-result-c2"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("tier-tag-colleague"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("tier-tag-vip"))));
    s.ui.saveScreen(QStringLiteral("customer-box-rows"));
    // The card, as drawn, holds its rows.
    QQuickItem* card = s.ui.find(QStringLiteral("customer-popover"));
    QQuickItem* lastRow = s.ui.find(QStringLiteral("customer-result-c2"));
    // Both boxes are taken in scene coordinates, since an item's own position is relative to its
    // parent. With the last row inside, the card is tall enough for its rows.
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF rowBox = lastRow->mapRectToScene(QRectF(0, 0, lastRow->width(), lastRow->height()));
    QVERIFY(cardBox.contains(rowBox));

    s.ui.click(QStringLiteral("customer-result-c2"));
    s.ui.settle();
    // Read from the sale itself, so the pick is known to have reached the basket and not just the
    // screen.
    QCOMPARE(s.t.sale.notifier.basket()->customer->id, QStringLiteral("c2"));
    QVERIFY(shown(s.ui.find(QStringLiteral("customer-chip"))));
    QCOMPARE(textOf(s.ui.find(QStringLiteral("customer-name"))), QStringLiteral("Tom"));
    QVERIFY(!shown(s.ui.find(QStringLiteral("customer-popover"))));
    QVERIFY(!shown(s.ui.find(QStringLiteral("customer-search-field"))));
    s.ui.saveScreen(QStringLiteral("customer-box-chip"));

    s.ui.click(QStringLiteral("clear-customer"));
    s.ui.settle();
    QVERIFY(!s.t.sale.notifier.basket()->customer);
    QVERIFY(shown(s.ui.find(QStringLiteral("customer-search-field"))));
    QCOMPARE(textOf(s.ui.find(QStringLiteral("customer-search-field"))), QString());
  }

  void nobodyFoundOffersANewCustomer() {
    Shown s;
    QVERIFY2(s.load(), qPrintable(s.ui.errors()));
    QSignalSpy created(&s.t.bar, &CustomerSearchBarController::createWanted);
    s.type(QStringLiteral("07700 900999"));
    QVERIFY(shown(s.ui.find(QStringLiteral("no-customer-found"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("create-customer"))));
    s.ui.saveScreen(QStringLiteral("customer-box-not-found"));
    s.ui.click(QStringLiteral("create-customer"));
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().first().toString(), QStringLiteral("07700 900999"));
  }

  void theFieldHintsThenLetsGoOnEscapeAndOnATapElsewhere() {
    Shown s;
    QVERIFY2(s.load(), qPrintable(s.ui.errors()));
    // In a narrow box the field's hint shrinks rather than being cut off.
    s.ui.find(QStringLiteral("customer-box"))->setWidth(220);
    s.ui.settle();
    QQuickItem* hint = s.ui.find(QStringLiteral("customer-search-hint"));
    QVERIFY(shown(hint));
    QVERIFY(hint->property("contentWidth").toReal() <= hint->width());
    QVERIFY(!hint->property("truncated").toBool());
    s.ui.find(QStringLiteral("customer-box"))->setWidth(560);
    // Two letters bring up the hint, although Priya's name begins with them.
    s.type(QStringLiteral("pr"));
    QVERIFY(shown(s.ui.find(QStringLiteral("customer-hint"))));
    s.ui.saveScreen(QStringLiteral("customer-box-hint"));
    s.ui.key(Qt::Key_Escape);
    s.ui.settle();
    QVERIFY(!shown(s.ui.find(QStringLiteral("customer-popover"))));
    QCOMPARE(textOf(s.ui.find(QStringLiteral("customer-search-field"))), QString());

    s.type(QStringLiteral("pr"));
    QVERIFY(s.ui.find(QStringLiteral("customer-search-field"))->hasActiveFocus());
    // The rectangle has no tap handling of its own, so focus is not simply taken over by another
    // control.
    s.ui.click(QStringLiteral("elsewhere"));
    s.ui.settle();
    QVERIFY(!s.ui.find(QStringLiteral("customer-search-field"))->hasActiveFocus());
    QVERIFY(!shown(s.ui.find(QStringLiteral("customer-popover"))));
  }

  void aScannedMemberShowsInTheSchemesColours() {
    Shown s;
    QVERIFY2(s.load(), qPrintable(s.ui.errors()));
    PrkMember goldie = member(QStringLiteral("m1"), QStringLiteral("Goldie"), 1250);
    goldie.code = QStringLiteral("PRK1.u.x.y");
    // The member is put on the sale directly, with no scan or search taking part, so the chip has
    // to follow the sale.
    s.t.sale.notifier.setMember(goldie);
    s.ui.settle();
    QVERIFY(shown(s.ui.find(QStringLiteral("member-chip"))));
    QCOMPARE(textOf(s.ui.find(QStringLiteral("member-points"))), QStringLiteral("1250 pts"));
    QVERIFY(shown(s.ui.find(QStringLiteral("tier-tag-gold"))));
    QVERIFY(shown(s.ui.find(QStringLiteral("clear-member"))));
    s.ui.saveScreen(QStringLiteral("customer-box-member"));
    s.t.paymentStarted = true;
    // The paymentStarted flag is a plain bool that announces nothing, so the bar is told to look
    // again. With payment begun the member can no longer be taken off.
    s.t.bar.refresh();
    s.ui.settle();
    QVERIFY(!shown(s.ui.find(QStringLiteral("clear-member"))));
  }

  // Typed is the text the dialog opens with: a number goes to the phone field, a name to the
  // nickname. Saved is the phone expected on the customer handed back, in international form
  // without spaces, so 07700 900123 becomes +447700900123. It is empty in the rows that expect an
  // error.
  void aNewCustomerIsSavedFromTheDialog_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nicknameTyped");
    QTest::addColumn<QString>("phoneTyped");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("saved");
    QTest::newRow("prefilled phone") << "+44 7700 900321"
                                     << "Ravi"
                                     << ""
                                     << ""
                                     << "+447700900321";
    QTest::newRow("no phone") << "Big Dave"
                              << ""
                              << ""
                              << "Please add a phone number, so you can find them again next time."
                              << "";
    QTest::newRow("too few digits") << "Big Dave"
                                    << ""
                                    << "7700"
                                    << "Check the phone number."
                                    << "";
    QTest::newRow("no nickname: the store's own words") << "07700 900321"
                                                        << ""
                                                        << ""
                                                        << "Please add their nickname."
                                                        << "";
    // The number already belongs to Priya, so the save succeeds by returning her and the store
    // stays at one customer.
    QTest::newRow("a number on file hands back its customer") << "07700 900123"
                                                              << "Priya"
                                                              << ""
                                                              << ""
                                                              << "+447700900123";
  }
  void aNewCustomerIsSavedFromTheDialog() {
    QFETCH(QString, typed);
    QFETCH(QString, nicknameTyped);
    QFETCH(QString, phoneTyped);
    QFETCH(QString, error);
    QFETCH(QString, saved);
    FakeClock clock;
    auto store = std::make_shared<MockCustomerRepository>(
        QList<Customer>{customer(QStringLiteral("c1"), QStringLiteral("Priya"), QStringLiteral("+447700900123"), 42)});
    const SignedInAs cashier(demoStaff().at(2));
    NewCustomerServices services{.customers = store, .person = cashier, .country = QStringLiteral("GB")};
    // Made before the harness so that the scene is torn down while its controller still exists.
    auto dialog = std::make_unique<NewCustomerDialogController>(services, typed);
    QmlHarness ui;
    QVERIFY2(openDialog(ui, "NewCustomerDialog", dialog.get()), qPrintable(ui.errors()));
    if (!nicknameTyped.isEmpty()) {
      ui.click(QStringLiteral("customer-nickname"));
      ui.type(nicknameTyped);
    }
    ui.saveScreen(QStringLiteral("new-customer-") + QString(QTest::currentDataTag()).replace(u' ', u'-'));
    if (!phoneTyped.isEmpty()) {
      ui.click(QStringLiteral("customer-phone"));
      ui.type(phoneTyped);
    }
    ui.click(QStringLiteral("save-customer"));
    // The click only starts the save: waiting events are run to let it finish, and the screen
    // settles again to show the outcome.
    ui.settle();
    QCoreApplication::processEvents();
    ui.settle();
    QCOMPARE(dialog->error(), error);
    QCOMPARE(dialog->saved() ? dialog->saved()->phone.value_or(QString()) : QString(), saved);
    // Just the first row adds anybody, taking the store from 1 to 2; the refusals and the number
    // on file leave it at 1.
    QCOMPARE(store->customers().size(), saved == u"+447700900321" ? 2 : 1);
    if (!error.isEmpty()) {
      // The form stays filled and says what is wrong.
      QCOMPARE(textOf(ui.find(QStringLiteral("customer-nickname"))), typed.startsWith(u"0") ? QString() : typed);
      QVERIFY(shown(ui.find(QStringLiteral("customer-dialog-error"))));
      ui.saveScreen(QStringLiteral("new-customer-") + QString(QTest::currentDataTag()).replace(u' ', u'-') +
                    QStringLiteral("-refused"));
    }
  }

  // With nobody signed in, saving ends quietly: nothing is stored, the dialog stays open and no
  // message is given.
  void nothingIsSavedWithNobodySignedIn() {
    FakeClock clock;
    auto store = std::make_shared<MockCustomerRepository>();
    const SignedInAs nobody(std::nullopt);
    NewCustomerDialogController dialog(NewCustomerServices{.customers = store, .person = nobody},
                                       QStringLiteral("07700 900321"));
    dialog.setNickname(QStringLiteral("Ravi"));
    auto saving = dialog.saveNow();
    QCoro::waitFor(saving);
    QVERIFY(store->customers().isEmpty());
    QVERIFY(!dialog.isClosed());
    QCOMPARE(dialog.error(), QString());
  }

  // The buyer and the cashier are different people, which is what calls for a PIN. Both staff ids
  // are tried with the same demo PIN, so the first refusal is about whose it is and not about a
  // wrong PIN.
  void aColleagueConfirmsAStaffPurchaseWithTheirOwnPin() {
    FakeClock clock;
    auto staff = std::make_shared<MockStaffRepository>();
    const StaffMember buyer = demoStaff().at(3);
    const SignedInAs cashier(demoStaff().at(2));
    StaffBuyerServices services{.staff = staff, .person = cashier, .siteId = QString()};
    auto dialog = std::make_unique<StaffBuyerDialogController>(buyer, services);
    QSignalSpy closed(dialog.get(), &StaffBuyerDialogController::closed);
    QmlHarness ui;
    QVERIFY2(openDialog(ui, "StaffBuyerDialog", dialog.get()), qPrintable(ui.errors()));
    QCOMPARE(dialog->title(), QStringLiteral("Tom’s PIN"));
    QCOMPARE(dialog->entry()->staffId(), QStringLiteral("1004"));
    QVERIFY(dialog->entry()->pinFocused());
    ui.saveScreen(QStringLiteral("staff-buyer-dialog"));

    // Somebody else's right PIN does not make them the buyer.
    dialog->entry()->typeStaffId(QStringLiteral("1002"));
    dialog->entry()->typePin(MockStaffRepository::kDemoPin);
    // The check finishes later through the event loop, so the message is waited for. The PIN is
    // cleared and the dialog stays open for another try.
    QTRY_COMPARE(dialog->entry()->message(), StaffBuyerDialogController::kWrongPerson);
    QVERIFY(closed.isEmpty());
    QCOMPARE(dialog->entry()->pin(), QString());
    ui.settle();
    ui.saveScreen(QStringLiteral("staff-buyer-wrong-person"));

    dialog->entry()->typeStaffId(QStringLiteral("1004"));
    dialog->entry()->typePin(MockStaffRepository::kDemoPin);
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(dialog->confirmed());
  }

  void staffBuyingForThemselvesNeedNoPin() {
    const SignedInAs cashier(demoStaff().at(2));
    StaffBuyerServices services{
        .staff = std::make_shared<MockStaffRepository>(), .person = cashier, .siteId = QString()};
    // Cashier and buyer are the same person, so this must come back true without a dialog; nobody
    // is here to answer one, and the wait would not end.
    auto asking = confirmStaffBuyer(nullptr, services, demoStaff().at(2));
    QVERIFY(QCoro::waitFor(asking));
  }
};

// QTEST_MAIN supplies a GUI application, which the QML scenes need even when drawn offscreen.
QTEST_MAIN(TestCustomerBoxUi)
#include "tst_customer_box_ui.moc"
