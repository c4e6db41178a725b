// The back office's Customers area through the real dialog and its QML: the
// list's pages, search and empty texts; stale and failed loads; a customer
// found, viewed, edited and saved; the save's checks, refusals and approval;
// a new customer added or discarded; and a number of another country kept in
// its own international form.
#include <QQuickItem>
#include <QTest>

#include <stdexcept>

#include "../back_office_fixture.h"
#include "features/back_office/presentation/customers/customer_pages.h"
#include "features/back_office/presentation/customers/customers_page_controller.h"
#include "features/customers/data/mock_customer_repository.h"
#include "keelson/format/money.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace back_office;
using namespace std::chrono_literals;

namespace {

// Drives the Customers area as staff would: a test opens the back office, clicks and types by
// object name, then compares what is shown with what the store was asked for. Requests go from the
// QML pages through the real area to a scripted repository, which records them, may delay or fail
// them, and passes the rest to an in-memory store. Time is a fake clock, so typing pauses and slow
// answers pass only when a test advances it. The list must be open before the other steps, and the
// scene must settle after each one before it is read.
Customer customer(const QString& id, const QString& nickname, const QString& phone, QList<QString> groups = {}) {
  Customer c;
  c.id = id;
  c.customerId = id;
  c.nickname = nickname;
  if (!phone.isEmpty()) c.phone = phone;
  c.groups = std::move(groups);
  return c;
}

// The shop's customers in memory, with failures and slow answers on cue, and
// a record of what the pages asked for.
class ScriptedCustomers final : public CustomerRepository {
 public:
  explicit ScriptedCustomers(QList<Customer> customers) : store(std::move(customers)) {}

  // Holds the customers and makes its own refusals, such as a phone already taken, so those
  // messages are not scripted here.
  MockCustomerRepository store;
  std::exception_ptr listFailure;
  std::exception_ptr saveFailure;
  QHash<QString, Millis> slow;  // a list answer for that text waits so long
  QStringList listed;           // "text@offset"
  QStringList saved;            // "id|nickname|phone|staff|vip" or "new|nickname|phone|staff|vip"

  QCoro::Task<QList<Customer>> search(QString text, int limit) override {
    auto finding = store.search(text, limit);
    co_return co_await finding;
  }
  QCoro::Task<CustomerPage> list(QString query, int offset) override {
    // Noted before any wait or failure, so a slow or failed load still counts as asked.
    listed << query + u'@' + QString::number(offset);
    // Matches the whole search text: an entry for "Pri" does not slow "Priya".
    if (slow.contains(query)) co_await sleepFor(slow.value(query));
    // Looked at after the wait, so a slow load fails late, with whatever failure is set by then.
    // It applies to each load until the test clears it.
    if (listFailure) std::rethrow_exception(listFailure);
    auto listing = store.list(query, offset);
    co_return co_await listing;
  }
  QCoro::Task<Customer> create(NewCustomer customer, QString staffId) override {
    // All four values go in with one call, so a percent sign in a nickname is not taken for a
    // further placeholder. A missing phone leaves its field empty.
    saved << QStringLiteral("new|%1|%2|%3|%4")
                 .arg(customer.nickname, customer.phone.value_or(QString()), staffId, customer.vip ? "vip" : "-");
    if (saveFailure) std::rethrow_exception(saveFailure);
    auto creating = store.create(customer, staffId);
    co_return co_await creating;
  }
  QCoro::Task<Customer> update(QString id, QString nickname, QString phone, QString staffId, bool vip) override {
    // Noted before the store is called, so a save it refuses still leaves an entry. Tests use this
    // to tell a refusal by the store from a check made on the page.
    saved << QStringLiteral("%1|%2|%3|%4|%5").arg(id, nickname, phone, staffId, vip ? "vip" : "-");
    if (saveFailure) std::rethrow_exception(saveFailure);
    auto updating = store.update(id, nickname, phone, staffId, vip);
    co_return co_await updating;
  }
};

// The approval of a save: the acting person when they may change customers,
// else whoever the test says approves (none cancels).
class EditApproval final : public BackOfficeApproval {
 public:
  // Holds only the steps the acting person could not do by right; a manager's own edit leaves it
  // empty.
  QStringList asked;
  std::optional<StaffMember> approver;

  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString action) override {
    if (action == u"editCustomers" && acting.may(TillPermission::boCustomersEdit)) co_return acting;
    asked << action;
    co_return approver;
  }
};

// The order matters: the list shows them last to first, and the refused saves look for Priya as
// the first in the store. Luc has the only number from another country.
QList<Customer> regulars() {
  return {customer(QStringLiteral("c1"), QStringLiteral("Priya"), QStringLiteral("+447700900123")),
          customer(QStringLiteral("c2"), QStringLiteral("Tom"), QStringLiteral("+447700900456"), {"vip"}),
          customer(QStringLiteral("c3"), QStringLiteral("Hana"), QStringLiteral("+447700900789"), {"colleague"}),
          customer(QStringLiteral("c4"), QStringLiteral("Luc"), QStringLiteral("+33612345678"))};
}

// Pads the counter to five digits, so each customer has a different number of full length: 1 gives
// +447700900001 and 45 gives +447700900045.
QList<Customer> many(int count) {
  QList<Customer> list;
  for (int i = 1; i <= count; ++i) {
    list << customer(QStringLiteral("m%1").arg(i), QStringLiteral("Regular %1").arg(i),
                     QStringLiteral("+4477009%1").arg(i, 5, 10, QLatin1Char('0')));
  }
  return list;
}

bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The marker keeps an item that is not there apart from one whose text is empty.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The back office with the real Customers area over the shop's customers.
struct Shop {
  // The area is built from the member, not from the parameter of the same name, which has already
  // been moved from. That works because the customers and edits members are declared before the
  // area.
  explicit Shop(QList<Customer> customers = regulars(), StaffMember staff = manager())
      : customers(std::make_shared<ScriptedCustomers>(std::move(customers))),
        edits(std::make_shared<EditApproval>()),
        area(CustomerPagesServices{.customers = this->customers, .approval = edits, .country = QStringLiteral("GB")}),
        acting(std::move(staff)) {
    installClock(&clock);
  }
  // Closes only an office that was opened and is still open: the task is unset when the screen did
  // not load, and ready once a test has closed the dialog itself.
  ~Shop() {
    // The back office leaves as staff would, so its pages go before the clock.
    if (closed && !closed->isReady() && office.state()) office.state()->closeAll();
    // Lets the closing pages finish while the fake clock is still installed.
    office.harness.settle();
    installClock(nullptr);
  }

  // Declared first and so destroyed last, after the office and the pages that may still use it.
  FakeClock clock;
  Office office;
  std::shared_ptr<ScriptedCustomers> customers;
  // Decides who may save. The office has a separate approval that decides who may enter the area,
  // so a cashier can reach the list and still be stopped at a save.
  std::shared_ptr<EditApproval> edits;
  CustomerPagesArea area;
  StaffMember acting;
  // Stays pending while the back office is open and must be kept for that long; it becomes ready
  // when the dialog closes.
  std::optional<QCoro::Task<bool>> closed;

  // The back office open on the customer list; false when it did not get there.
  bool openList() {
    if (!office.screen()) return false;
    // Whoever acts may see customers, by their own right or approved.
    office.approval.approver = acting;
    // Only the Customers area is real; the other four are the office's fakes.
    BackOfficeInputs inputs{.masterTill = false,
                            .staff = acting,
                            .areas = BackOfficeAreas{.reconcile = office.areas,
                                                     .customers = area,
                                                     .users = office.areas,
                                                     .xzReports = office.areas,
                                                     .lossPrevention = office.areas},
                            .approval = office.approval,
                            .menuDialogHeight = 720,
                            .menuTileHeight = 120};
    closed = showBackOfficeDialog(office.over(), std::move(inputs));
    office.harness.settle();
    office.harness.click(QStringLiteral("back-office-Customers"));
    office.harness.settle();
    // The table appears only after a load has succeeded, so this is also false when the first load
    // fails, although the back office is then open and can be used.
    return shown(top(QStringLiteral("customers-table")));
  }

  // The visible item of that name: on the top page, as covered pages are hidden.
  [[nodiscard]] QQuickItem* top(const QString& name) const {
    // Several pages on the stack can hold an item of the same name, such as the title, so the
    // first match alone could belong to a covered page.
    for (QQuickItem* item : office.harness.findAll(name))
      if (item->isVisible()) return item;
    return nullptr;
  }
  void click(const QString& name) {
    QQuickItem* item = top(name);
    if (!item) {
      // Warns and goes on; the test then fails at its next check, with this line in the log to say
      // why.
      qWarning("nothing shown to click: %s", qPrintable(name));
      return;
    }
    office.harness.click(item);
    office.harness.settle();
  }
  // Types into the named box over what it holds.
  void typeInto(const QString& name, const QString& text) {
    QQuickItem* box = top(name);
    if (!box) return;
    // Focus comes first, so the keys reach this box, and selecting everything makes the typed text
    // replace the old.
    box->forceActiveFocus();
    QMetaObject::invokeMethod(box, "selectAll");
    // Typing nothing would leave the selected text in place, so an empty value needs a key that
    // deletes it.
    if (text.isEmpty())
      office.harness.key(Qt::Key_Backspace);
    else
      office.harness.type(text);
    office.harness.settle();
  }
  void search(const QString& text) {
    typeInto(QStringLiteral("customers-search"), text);
    // Passes the whole typing pause, so the load has been asked for when this returns. A test that
    // looks inside the pause calls typeInto and moves the clock itself.
    clock.advance(250ms);
    office.harness.settle();
  }
  [[nodiscard]] CustomersPageController* list() const {
    // Pages count from 0 with the menu at the bottom, so 1 is the list, and it can still be
    // reached while a card or form covers it.
    QQuickItem* page = office.state() ? office.state()->pageAt(1) : nullptr;
    return page ? qobject_cast<CustomersPageController*>(page->property("controller").value<QObject*>()) : nullptr;
  }
  // The names in the table, top to bottom.
  [[nodiscard]] QStringList names() const {
    QStringList names;
    // Without this marker a missing list would pass for a search that found nobody.
    if (!list()) return {QStringLiteral("<no list>")};
    for (const QVariant& row : list()->rows()) names << row.toMap().value(QStringLiteral("name")).toString();
    return names;
  }
  // Counts the menu too: 2 on the list, 3 on a customer's card, 4 on the edit form opened from it,
  // and 0 when no back office is open.
  [[nodiscard]] int depth() const { return office.state() ? office.state()->depth() : 0; }
};

}  // namespace

class TestBoCustomersUi : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and each data row, so a currency or time zone left by one does not reach
  // the next.
  void init() {
    resetCurrencyForTests();
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  void theListShowsTwentyAPageAndSearchGoesBackToTheFirst() {
    Shop shop(many(45));
    QVERIFY(shop.openList());
    // Opening asks once only, with no search text and from the first customer.
    QCOMPARE(shop.customers->listed, QStringList{"@0"});
    QCOMPARE(shop.names().size(), 20);
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-title"))), QStringLiteral("Customers"));
    QCOMPARE(textOf(shop.top(QStringLiteral("page-showing"))), QStringLiteral("Showing 1–20 of 45"));
    // Accepts either end of the list, so this check does not depend on the store's order.
    QVERIFY(shown(shop.top(QStringLiteral("customer-row-m1"))) || shown(shop.top(QStringLiteral("customer-row-m45"))));
    shop.office.harness.saveScreen(QStringLiteral("bo-customers-list"));

    shop.click(QStringLiteral("page-next"));
    shop.click(QStringLiteral("page-next"));
    // Two steps of 20 lead from offset 0 to 40, which leaves customers 41 to 45 on the third page.
    QCOMPARE(shop.customers->listed.last(), QStringLiteral("@40"));
    QCOMPARE(textOf(shop.top(QStringLiteral("page-showing"))), QStringLiteral("Showing 41–45 of 45"));
    QCOMPARE(textOf(shop.top(QStringLiteral("page-position"))), QStringLiteral("3 / 3"));

    // Typing waits for a pause of 250 ms, then starts again from the first page.
    shop.typeInto(QStringLiteral("customers-search"), QStringLiteral("Regular 1"));
    // One millisecond short of the pause, so the last request must still be the third page's.
    shop.clock.advance(249ms);
    QCOMPARE(shop.customers->listed.last(), QStringLiteral("@40"));
    shop.clock.advance(1ms);
    shop.office.harness.settle();
    QCOMPARE(shop.customers->listed.last(), QStringLiteral("Regular 1@0"));
    QCOMPARE(shop.list()->offset(), 0);
    // Names such as "Regular 10" begin with the same text, so this asks only that the exact one is
    // among those found.
    QVERIFY(shop.names().contains(QStringLiteral("Regular 1")));

    // The empty text says whether a search found nobody.
    shop.search(QStringLiteral("Nobody by that name"));
    QVERIFY(shop.names().isEmpty());
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-table-empty"))), QStringLiteral("Nobody found."));
    QCOMPARE(textOf(shop.top(QStringLiteral("page-showing"))), QStringLiteral("Nothing to show"));
    shop.office.harness.saveScreen(QStringLiteral("bo-customers-nobody-found"));

    Shop empty(QList<Customer>{});
    QVERIFY(empty.openList());
    QCOMPARE(textOf(empty.top(QStringLiteral("back-office-table-empty"))), QStringLiteral("No customers yet."));
  }

  void onlyTheLatestLoadIsShownAndAFailureKeepsThePage() {
    Shop shop;
    // Makes the first search answer after the second: "Pri" is asked for and waits 1000 ms, and
    // "Tom" is asked for 250 ms later and answers at once.
    shop.customers->slow.insert(QStringLiteral("Pri"), 1000ms);
    QVERIFY(shop.openList());
    QCOMPARE(shop.names(), (QStringList{"Luc", "Hana", "Tom", "Priya"}));
    // The customer types, pauses, and types on while the first search is slow.
    shop.search(QStringLiteral("Pri"));
    shop.search(QStringLiteral("Tom"));
    QCOMPARE(shop.names(), QStringList{"Tom"});
    // Takes the clock past the wait of "Pri". Its answer now arrives last and must be dropped, or
    // Priya would replace Tom under a box that says "Tom".
    shop.clock.advance(1000ms);
    shop.office.harness.settle();
    QCOMPARE(shop.names(), QStringList{"Tom"});

    // A failed load keeps the rows on show and says why above them.
    shop.customers->listFailure = std::make_exception_ptr(std::runtime_error("disk gone"));
    shop.search(QStringLiteral("Pri"));
    // "Pri" is still slow and fails only after its wait, so the error cannot show before the clock
    // has moved.
    shop.clock.advance(1000ms);
    shop.office.harness.settle();
    QCOMPARE(shop.names(), QStringList{"Tom"});
    QVERIFY(shown(shop.top(QStringLiteral("customers-error"))));
    QVERIFY(!shop.list()->error().isEmpty());
    shop.office.harness.saveScreen(QStringLiteral("bo-customers-load-failed"));
    // The next search loads again and the message goes.
    shop.customers->listFailure = nullptr;
    shop.search(QStringLiteral("Priya"));
    QCOMPARE(shop.names(), QStringList{"Priya"});
    QVERIFY(!shown(shop.top(QStringLiteral("customers-error"))));
  }

  void aFirstLoadThatFailsShowsItsMessageOverTheSpinner() {
    Shop shop;
    shop.customers->listFailure = std::make_exception_ptr(std::runtime_error("disk gone"));
    // False here means that the table never appeared; the page itself is open, and the rest of the
    // test works on it.
    QVERIFY(!shop.openList());
    QVERIFY(shown(shop.top(QStringLiteral("customers-error"))));
    QCOMPARE(textOf(shop.top(QStringLiteral("page-showing"))), QStringLiteral("Nothing to show"));
    QVERIFY(!shop.list()->loaded());
    shop.office.harness.saveScreen(QStringLiteral("bo-customers-first-load-failed"));
    shop.customers->listFailure = nullptr;
    // A new search is the way to try again; once it succeeds the table takes its place on the
    // page.
    shop.search(QStringLiteral("Tom"));
    QVERIFY(shown(shop.top(QStringLiteral("customers-table"))));
    QCOMPARE(shop.names(), QStringList{"Tom"});
  }

  void aCustomerIsFoundViewedEditedAndSaved() {
    Shop shop;
    QVERIFY(shop.openList());
    shop.search(QStringLiteral("Tom"));
    shop.click(QStringLiteral("customer-row-c2"));
    QCOMPARE(shop.depth(), 3);
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-title"))), QStringLiteral("Tom"));
    QCOMPARE(textOf(shop.top(QStringLiteral("record-name"))), QStringLiteral("Tom"));
    QCOMPARE(textOf(shop.top(QStringLiteral("record-Phone"))), QStringLiteral("+44 7700 900456"));
    QCOMPARE(shop.top(QStringLiteral("back-office-back"))->property("label").toString(), QStringLiteral("Customers"));
    // The list has a close button for the whole back office; the card offers only the way back.
    QVERIFY(!shop.top(QStringLiteral("back-office-page-close")));
    shop.office.harness.saveScreen(QStringLiteral("bo-customer-view"));

    shop.click(QStringLiteral("edit-customer"));
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-title"))), QStringLiteral("Edit Tom"));
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-nickname"))), QStringLiteral("Tom"));
    // The shop's own country code is left out of the box, while the card shows the number whole
    // and spaced.
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-phone"))), QStringLiteral("7700900456"));
    // On because Tom is in the "vip" group.
    QCOMPARE(shop.top(QStringLiteral("customer-vip"))->property("value").toBool(), true);
    QVERIFY(!shown(shop.top(QStringLiteral("unsaved-changes"))));
    shop.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Tommy"));
    // Switches it off, which is why the save below ends in "-" and not "vip".
    shop.click(QStringLiteral("customer-vip"));
    QVERIFY(shown(shop.top(QStringLiteral("unsaved-changes"))));
    shop.office.harness.saveScreen(QStringLiteral("bo-customer-edit"));

    shop.click(QStringLiteral("save-customer"));
    // The box held 7700900456 untouched and is stored with +44 again. The staff id is the
    // manager's own, as no approval was needed.
    QCOMPARE(shop.customers->saved, QStringList{"c2|Tommy|+447700900456|m1|-"});
    QVERIFY(shop.edits->asked.isEmpty());
    // Back on the card, which shows the customer as saved.
    QCOMPARE(shop.depth(), 3);
    QCOMPARE(textOf(shop.top(QStringLiteral("record-name"))), QStringLiteral("Tommy"));
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-title"))), QStringLiteral("Tommy"));
    // Back on the list, which loads again and keeps its search.
    const qsizetype loads = shop.customers->listed.size();
    shop.click(QStringLiteral("back-office-back"));
    QCOMPARE(shop.depth(), 2);
    // Counted from after the save, so this one load comes from returning to the list, not from
    // saving.
    QCOMPARE(shop.customers->listed.size(), loads + 1);
    QCOMPARE(shop.customers->listed.last(), QStringLiteral("Tom@0"));
    // "Tommy" still matches the kept search for "Tom", so the renamed customer stays in view.
    QCOMPARE(shop.names(), QStringList{"Tommy"});
    QCOMPARE(textOf(shop.top(QStringLiteral("customers-search"))), QStringLiteral("Tom"));
  }

  void aSaveChecksThePhoneAndShowsTheStoresRefusals_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("reachesTheStore");
    // This row and the next are stopped by the page itself, so neither an approval nor the store
    // is reached.
    QTest::newRow("nickname without a phone") << "Priya"
                                              << ""
                                              << "Phone number is required." << false;
    QTest::newRow("too few digits") << "Priya"
                                    << "7700 900"
                                    << "Check the phone number." << false;
    // The page lets an empty nickname through; the refusal comes from the store, after the
    // approval. The same holds for the next row, where the number is Tom's once the 0 has become
    // +44.
    QTest::newRow("phone without a nickname") << ""
                                              << "7700900123"
                                              << "Please add their nickname." << true;
    QTest::newRow("another customer's phone") << "Priya"
                                              << "07700 900456"
                                              << "That phone number is already Tom’s." << true;
  }
  void aSaveChecksThePhoneAndShowsTheStoresRefusals() {
    QFETCH(QString, nickname);
    QFETCH(QString, phone);
    QFETCH(QString, error);
    QFETCH(bool, reachesTheStore);
    Shop shop(regulars(), cashier());
    // The test counts approvals, so it needs someone who cannot save by right; a manager would
    // leave the count at 0 in each row.
    QVERIFY(!cashier().may(TillPermission::boCustomersEdit));
    // Without an approver the save would be cancelled, and the last two rows would never reach the
    // store.
    shop.edits->approver = manager();
    QVERIFY(shop.openList());
    shop.click(QStringLiteral("customer-row-c1"));
    shop.click(QStringLiteral("edit-customer"));
    shop.typeInto(QStringLiteral("customer-nickname"), nickname);
    shop.typeInto(QStringLiteral("customer-phone"), phone);
    shop.click(QStringLiteral("save-customer"));
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-edit-error"))), error);
    QVERIFY(shown(shop.top(QStringLiteral("customer-edit-error"))));
    // The page's own checks come before any approval.
    QCOMPARE(shop.edits->asked.size(), reachesTheStore ? 1 : 0);
    // A refused save counts as well, since the store's wrapper notes it before passing it on.
    QCOMPARE(shop.customers->saved.size(), reachesTheStore ? 1 : 0);
    // The form stays as it was, to be mended and saved again.
    QCOMPARE(shop.depth(), 4);
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-nickname"))), nickname);
    // Reads the store and not the page: a row that cleared the nickname must not have changed the
    // stored one.
    QCOMPARE(shop.customers->store.customers().at(0).nickname, std::optional<QString>(QStringLiteral("Priya")));
    if (QTest::currentDataTag() == QLatin1String("another customer's phone"))
      shop.office.harness.saveScreen(QStringLiteral("bo-customer-edit-refused"));
  }

  void aPersonWhoMayNotChangeCustomersNeedsAnApproval() {
    // No one is set to approve edits yet, so the first save is cancelled. Getting to the list is
    // approved separately.
    Shop shop(regulars(), cashier());
    QVERIFY(shop.openList());
    shop.click(QStringLiteral("customer-row-c1"));
    shop.click(QStringLiteral("edit-customer"));
    shop.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Priya S"));
    // Cancelled: nothing saved, nothing said, the form as it was.
    shop.click(QStringLiteral("save-customer"));
    QCOMPARE(shop.edits->asked, QStringList{"editCustomers"});
    QVERIFY(shop.customers->saved.isEmpty());
    QVERIFY(!shown(shop.top(QStringLiteral("customer-edit-error"))));
    QCOMPARE(shop.depth(), 4);
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-nickname"))), QStringLiteral("Priya S"));
    // Approved: saved as the approver.
    shop.edits->approver = manager();
    shop.click(QStringLiteral("save-customer"));
    // The first field is the customer's id. The cashier's id is also c1, so m1 in the staff field
    // shows that the save was made in the approver's name.
    QCOMPARE(shop.customers->saved, QStringList{"c1|Priya S|+447700900123|m1|-"});
    QCOMPARE(shop.depth(), 3);
  }

  void aNumberOfAnotherCountryKeepsItsOwnInternationalForm() {
    Shop shop;
    QVERIFY(shop.openList());
    shop.click(QStringLiteral("customer-row-c4"));
    shop.click(QStringLiteral("edit-customer"));
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-phone"))), QStringLiteral("+33612345678"));
    shop.office.harness.saveScreen(QStringLiteral("bo-customer-edit-foreign-phone"));
    // Typing on keeps the "+"; the number is never read as a British one.
    QQuickItem* phone = shop.top(QStringLiteral("customer-phone"));
    // Edits at the end of the number instead of using typeInto, which would replace the whole text
    // and lose the "+" under test.
    phone->forceActiveFocus();
    phone->setProperty("cursorPosition", phone->property("text").toString().size());
    // Removes the final 8, so typing 9 turns +33612345678 into +33612345679.
    shop.office.harness.key(Qt::Key_Backspace);
    shop.office.harness.type(QStringLiteral("9"));
    shop.office.harness.settle();
    QCOMPARE(textOf(shop.top(QStringLiteral("customer-phone"))), QStringLiteral("+33612345679"));
    shop.click(QStringLiteral("save-customer"));
    QCOMPARE(shop.customers->saved, QStringList{"c4|Luc|+33612345679|m1|-"});
    // Shown without spaces, unlike a number of the shop's own country on the same card.
    QCOMPARE(textOf(shop.top(QStringLiteral("record-Phone"))), QStringLiteral("+33612345679"));
  }

  void thePhoneRulesOfTheEditPage_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("stored");
    // An empty box is complete, as a customer may have no phone; that a nickname needs one is
    // checked at the save, not here.
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("national with trunk 0") << "07700 900123" << true << "+447700900123";
    QTest::newRow("national without trunk 0") << "7700900123" << true << "+447700900123";
    // For incomplete rows the last column is only a filler: the stored form is compared for
    // complete boxes alone.
    QTest::newRow("national too short") << "7700 900" << false << "";
    QTest::newRow("another country") << "+33 6 12 34 56 78" << true << "+33612345678";
    QTest::newRow("own country written whole") << "+44 7700 900123" << true << "+447700900123";
    QTest::newRow("international too short") << "+33 61" << false << "";
  }
  // Calls the phone functions directly, without opening the back office. The way back is checked
  // too: a stored +447700900123 loses its first three characters and starts the box as 7700900123,
  // while +33612345678 starts it unchanged.
  void thePhoneRulesOfTheEditPage() {
    QFETCH(QString, box);
    QFETCH(bool, complete);
    QFETCH(QString, stored);
    const PhoneCountry gb = PhoneCountry::of(QStringLiteral("GB"));
    QCOMPARE(phoneBoxComplete(box, gb), complete);
    if (complete) QCOMPARE(phoneToStore(box, gb), stored);
    // What the box starts with for a stored number shows it whole unless it is the shop's own.
    if (!stored.isEmpty())
      QCOMPARE(editablePhone(stored, gb), stored.startsWith(QLatin1String("+44")) ? stored.mid(3) : stored);
  }

  void aNewCustomerIsAddedOrDiscardedFromTheList() {
    Shop shop;
    QVERIFY(shop.openList());
    const qsizetype loads = shop.customers->listed.size();
    // Discarded by "Discard" and by the back link: the list does not load again.
    shop.click(QStringLiteral("new-customer"));
    QCOMPARE(textOf(shop.top(QStringLiteral("back-office-title"))), QStringLiteral("New customer"));
    QCOMPARE(shop.top(QStringLiteral("back-office-back"))->property("label").toString(), QStringLiteral("Customers"));
    QCOMPARE(shop.top(QStringLiteral("customer-vip"))->property("value").toBool(), false);
    shop.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Sam"));
    shop.click(QStringLiteral("discard-customer"));
    QCOMPARE(shop.depth(), 2);
    shop.click(QStringLiteral("new-customer"));
    shop.click(QStringLiteral("back-office-back"));
    QCOMPARE(shop.depth(), 2);
    // Two forms were opened and left, one with a name typed in, and neither caused a load or a
    // save.
    QCOMPARE(shop.customers->listed.size(), loads);
    QVERIFY(shop.customers->saved.isEmpty());

    shop.click(QStringLiteral("new-customer"));
    shop.typeInto(QStringLiteral("customer-nickname"), QStringLiteral("Sam"));
    shop.typeInto(QStringLiteral("customer-phone"), QStringLiteral("07700 900999"));
    shop.click(QStringLiteral("customer-vip"));
    shop.office.harness.saveScreen(QStringLiteral("bo-customer-new"));
    shop.click(QStringLiteral("save-customer"));
    // The leading 0 is dropped and +44 put in front. "new" shows that the customer was created,
    // not updated.
    QCOMPARE(shop.customers->saved, QStringList{"new|Sam|+447700900999|m1|vip"});
    // Saving a new customer returns straight to the list, not to a card, and the list loads once
    // more so that Sam is in it.
    QCOMPARE(shop.depth(), 2);
    QCOMPARE(shop.customers->listed.size(), loads + 1);
    QVERIFY(shop.names().contains(QStringLiteral("Sam")));
  }

  void closeOnTheListClosesTheWholeBackOffice() {
    Shop shop;
    QVERIFY(shop.openList());
    shop.click(QStringLiteral("back-office-page-close"));
    // Closing may take several turns of the event loop, so this keeps trying for a while instead
    // of checking once.
    QTRY_VERIFY(shop.closed->isReady());
    // The task is already finished here, so awaiting it only reads the result.
    QCOMPARE(awaitTask(*shop.closed), false);
  }
};

QTEST_MAIN(TestBoCustomersUi)
#include "tst_bo_customers_ui.moc"
