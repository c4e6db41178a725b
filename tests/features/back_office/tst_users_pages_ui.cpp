// The Users area through the real back office dialog against the fake
// backend: the list and its search, each page's failures (refused, not
// allowed, offline), the ranks that hide "New PIN" and "Make inactive", the
// questions asked before either, the edit page's roles and checks, and a new
// person added, given a login code and made inactive, as the backend saw it.
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "features/back_office/presentation/back_office_controller.h"
#include "features/back_office/presentation/users/users_page_controller.h"
#include "keelson/widgets/toasts.h"
#include "people_fixture.h"
#include "support/qml_harness.h"

using namespace people;

// Taps what is shown under that name; fails the test when nothing is.
#define TAP(office, name) QVERIFY2((office).click(QStringLiteral(name)), "nothing shown to tap: " name)

namespace {

// Fills only the id, name and role. The id is the part that matters to the Users page, which gets
// nothing else of the actor, and it is also what the last test looks for in X-Actor-Id. It is read
// as Latin-1, so ids have to stay within that.
StaffMember actorOf(const char* id, StaffRole role) {
  return StaffMember{.id = QString::fromLatin1(id), .name = QStringLiteral("Acting"), .role = role};
}

// One object plays every area the back office asks for, so Office has a single thing to hand over.
// Only usersPage leads to the page under test; the others give planned routes that carry just a
// title. The people pointer has to be set before Users is opened, which Office does in its
// constructor.
class UsersAreas final : public ReconcileArea,
                         public CustomersArea,
                         public UsersArea,
                         public XzReportsArea,
                         public LossPreventionArea {
 public:
  std::shared_ptr<PeopleRepository> people;

  BoRoute reconcilePage(const StaffMember&) override { return plannedBoRoute(QStringLiteral("Reconcile")); }
  BoRoute customersPage(const StaffMember&) override { return plannedBoRoute(QStringLiteral("Customers")); }
  // Passes on the actor's id and not their role, so the role given to actorOf does not reach the
  // Users page this way.
  BoRoute usersPage(const QString& actorId) override { return usersPageRoute(people, actorId); }
  BoRoute xzReportsPage() override { return plannedBoRoute(QStringLiteral("X and Z reports")); }
  BoRoute lossPreventionPage() override { return plannedBoRoute(QStringLiteral("Loss prevention")); }
};

// Says yes at once by handing back the acting person, so no approval step comes between a tap and
// its result. The person is taken by value, which keeps them alive in the coroutine.
class Allowed final : public BackOfficeApproval {
 public:
  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString) override { co_return acting; }
};

// The back office open on the Users page of a shop the fake backend holds.
struct Office {
  // The order of these members matters. The service and the till are built from the backend, so it
  // comes first. Destruction runs from the bottom up, so the dialog's task and the harness go
  // before the approval, the areas and the backend they were working with.
  FakeBackend backend;
  FakePeopleService service{backend};
  Till till{backend.baseUrl()};
  UsersAreas areas;
  Allowed approval;
  QmlHarness harness;
  // Empty until openUsers fills it. It keeps the dialog's task for as long as the Office lives,
  // and no test waits for its result.
  std::optional<QCoro::Task<bool>> closed;

  Office() {
    // The shop is filled and the repository handed over before any page can ask for them, so a
    // test may change the service between making the Office and calling openUsers.
    seed(service);
    areas.people = till.repository;
  }

  // Opens the back office for that person and goes to Users; false when the
  // screen did not load.
  bool openUsers(const StaffMember& actor) {
    // An empty item is all the dialog needs beneath it. The window size also decides what the
    // saved screens show and how many table rows fit.
    if (!harness.load("import QtQuick\nItem { }\n", {}, QSize(1440, 900))) return false;
    // The same areas object goes into each of the five slots, each taking it through its own
    // interface. The dialog height works out as 3 * 120 + 20 + 170 = 550, and the 120 in it is the
    // same number as menuTileHeight.
    BackOfficeInputs inputs{
        .masterTill = false,
        .staff = actor,
        .areas =
            BackOfficeAreas{
                .reconcile = areas, .customers = areas, .users = areas, .xzReports = areas, .lossPrevention = areas},
        .approval = approval,
        .menuDialogHeight = 3 * 120 + 20 + 170,
        .menuTileHeight = 120};
    // The task is stored and not awaited, because the test has to go on tapping while the dialog
    // is open.
    closed.emplace(showBackOfficeDialog(qobject_cast<QQuickItem*>(harness.root()), std::move(inputs)));
    harness.settle();
    // The result of this tap is not looked at here. If it went nowhere the search box would not
    // appear, and the return below gives false.
    harness.click(QStringLiteral("back-office-Users"));
    harness.settle();
    // A visible search box means the page is open, not that the people have arrived. It is there
    // even when the backend refuses, so tests wait for rows or an error themselves.
    return onTop(QStringLiteral("users-search")) != nullptr;
  }

  // The visible item of that name.
  [[nodiscard]] QQuickItem* onTop(const QString& name) const {
    // Pages and dialogs may leave hidden items of the same name behind, so the first visible one
    // is taken. The pointer is good only for the moment: a later tap or reload may remove the
    // item, so look it up again.
    for (QQuickItem* item : harness.findAll(name)) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }
  [[nodiscard]] bool shown(const QString& name) const { return onTop(name) != nullptr; }
  // A missing item gives words of its own, so a failed comparison tells it apart from an item
  // whose text is empty.
  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = onTop(name);
    return item ? item->property("text").toString() : QStringLiteral("<not shown>");
  }
  // False has several causes: nothing visible of that name, an item without the property, or one
  // that is there but does not act. A negated check therefore does not prove that the item is on
  // screen.
  [[nodiscard]] bool acts(const QString& name) const {
    QQuickItem* item = onTop(name);
    return item && item->property("acts").toBool();
  }
  // False when nothing of that name is shown.
  [[nodiscard]] bool click(const QString& name) {
    if (!onTop(name)) return false;
    // A dialog still fading out would take the tap, and one not yet laid out
    // (a loaded machine may put its polish off) would be tapped where it is
    // not: the tap waits for both, then finds its target again.
    harness.finishAnimations();
    // The wait is skipped when no polish is due. If one is still due when the wait runs out, the
    // tap is reported as failed instead of landing at an old position.
    if (QQuickTest::qIsPolishScheduled(harness.window()) && !QQuickTest::qWaitForPolish(harness.window())) return false;
    QQuickItem* item = onTop(name);
    if (!item) return false;
    harness.click(item);
    harness.settle();
    return true;
  }
  void typeName(const QString& name) {
    // Sets the property directly, without key presses. With no name box on screen it does nothing
    // and says nothing, so the failure shows up in the checks that follow.
    QQuickItem* box = onTop(QStringLiteral("person-name"));
    if (box) box->setProperty("text", name);
    harness.settle();
  }
  // The rows the table shows, by person id.
  [[nodiscard]] QStringList rows() const {
    // Reads the table's model and not its drawn rows, so people scrolled out of view are counted,
    // in the model's order. An empty list can mean an empty table or no visible table at all.
    QStringList ids;
    for (QQuickItem* item : harness.findAll(QStringLiteral("back-office-table-rows"))) {
      if (!item->isVisible()) continue;
      const QVariantList model = item->property("model").toList();
      for (const QVariant& row : model) ids << row.toMap().value(QStringLiteral("id")).toString();
    }
    return ids;
  }
  // The status a row of the table shows for that person.
  [[nodiscard]] QString statusOf(const QString& id) const {
    // Searches the model as rows() does, so the person need not be scrolled into view. The closing
    // words tell a missing person apart from one with an empty status.
    for (QQuickItem* item : harness.findAll(QStringLiteral("back-office-table-rows"))) {
      if (!item->isVisible()) continue;
      for (const QVariant& row : item->property("model").toList()) {
        if (row.toMap().value(QStringLiteral("id")).toString() == id)
          return row.toMap().value(QStringLiteral("statusText")).toString();
      }
    }
    return QStringLiteral("<no row>");
  }
  // Gives an empty string when no toast is visible, which lets QTRY_COMPARE keep asking until one
  // appears.
  [[nodiscard]] QString toast() const {
    QQuickItem* words = onTop(QStringLiteral("toast-message"));
    return words ? words->property("text").toString() : QString();
  }
};

// The calls a failure stands for, queued for the next request.
void fail(FakePeopleService& service, const QString& how, int calls = 1) {
  // Being offline is a switch that stays on, so the number of calls does not matter there.
  // Refusals are queued, one for each request to come, with the status taken from the text: "403"
  // becomes 403. Call this just before the request that should fail, or an earlier one uses the
  // refusal up.
  if (how == u"offline") {
    service.offline = true;
    return;
  }
  for (int i = 0; i < calls; ++i) service.failures << FakePeopleService::refused(how.toInt());
}

// Anything but "offline" and "401" falls through to the last sentence, so a new kind of failure
// needs its own line here. The apostrophes are the curly ones the pages show, and the comparison
// is exact.
QString wordsOf(const QString& how) {
  if (how == u"offline") return QStringLiteral("Can’t reach the cloud. Check the connection and try again.");
  if (how == u"401") return QStringLiteral("Till is not enrolled");
  return QStringLiteral("You can’t change staff.");
}

}  // namespace

class TestUsersPagesUi : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test and every data row. It empties the list of silenced toasts, because the
  // new PIN failures are read from a toast.
  void init() { setSilencedToastKinds({}); }

  void theListShowsTheShopsPeopleAndTheSearchFindsThem() {
    Office office;
    QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
    // Waits, because the people arrive after the page has opened. The expected order is not by id,
    // where u-cashier would come first.
    QTRY_COMPARE(office.rows(), (QStringList{"u-owner", "u-manager", "u-super", "u-cashier"}));
    QVERIFY(office.shown(QStringLiteral("person-row-u-owner")));
    QCOMPARE(office.text(QStringLiteral("back-office-title")), QStringLiteral("Users"));
    QVERIFY(office.acts(QStringLiteral("new-person")));
    office.harness.saveScreen(QStringLiteral("users-list"));

    // The spaces and capitals are on purpose: the search has to trim the text and ignore case to
    // find Sue Visor.
    office.onTop(QStringLiteral("users-search"))->setProperty("text", QStringLiteral(" SUE "));
    office.harness.settle();
    QCOMPARE(office.rows(), QStringList{"u-super"});
    office.onTop(QStringLiteral("users-search"))->setProperty("text", QStringLiteral("nobody"));
    office.harness.settle();
    QCOMPARE(office.rows(), QStringList{});
    QCOMPARE(office.text(QStringLiteral("back-office-table-empty")), QStringLiteral("Nobody found."));
    office.harness.saveScreen(QStringLiteral("users-list-nobody-found"));
    // Two searches later there are still only the two requests made on opening, so the filtering
    // works on the people already loaded.
    QCOMPARE(office.service.calls(), (QStringList{"GET /roles", "GET /staff"}));
  }

  void eachPageSaysWhyTheBackendDidNotAnswer_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("how");
    // Three pages by three failures give nine rows, named like "new PIN, 403".
    for (const char* page : {"list", "new PIN", "save"}) {
      for (const char* how : {"401", "403", "offline"}) QTest::addRow("%s, %s", page, how) << page << how;
    }
  }
  void eachPageSaysWhyTheBackendDidNotAnswer() {
    QFETCH(QString, page);
    QFETCH(QString, how);
    Office office;
    if (page == u"list") {
      // Loading starts inside openUsers, so the refusals have to be queued before it. With only
      // one, the second request would be answered as usual.
      fail(office.service, how, 2);  // the roles and the people
      QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
      QTRY_COMPARE(office.text(QStringLiteral("users-error")), wordsOf(how));
      QVERIFY(!office.acts(QStringLiteral("new-person")));
      QCOMPARE(office.rows(), QStringList{});
      if (how == u"403") office.harness.saveScreen(QStringLiteral("users-list-refused"));
      return;
    }
    QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
    QTRY_VERIFY(office.shown(QStringLiteral("person-row-u-cashier")));
    TAP(office, "person-row-u-cashier");
    if (page == u"new PIN") {
      TAP(office, "person-new-pin");
      QTRY_VERIFY(office.shown(QStringLiteral("close-question-yes")));
      // Queued once the question is up, when the list has already loaded, so the refusal meets the
      // request that "yes" sends.
      fail(office.service, how);
      TAP(office, "close-question-yes");
      // A refused PIN is told in a toast over the person's page, while a refused save is told in
      // the edit page's own error line.
      QTRY_COMPARE(office.toast(), wordsOf(how));
      QVERIFY(!office.shown(QStringLiteral("pin-dialog")));
      // The page stays as it was, ready to try again.
      QTRY_VERIFY(office.acts(QStringLiteral("person-new-pin")));
      QCOMPARE(office.text(QStringLiteral("back-office-title")), QStringLiteral("Cal 10 Cashier"));
      return;
    }
    TAP(office, "edit-person");
    // The edit page asks for the roles again when it opens. Save acting shows that this is over; a
    // refusal queued sooner could be used up by the roles request instead of the save.
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    office.typeName(QStringLiteral("Cal Cashier"));
    fail(office.service, how);
    TAP(office, "save-person");
    QTRY_COMPARE(office.text(QStringLiteral("person-error")), wordsOf(how));
    // Still on the edit page with what was typed.
    QCOMPARE(office.onTop(QStringLiteral("person-name"))->property("text").toString(), QStringLiteral("Cal Cashier"));
    QVERIFY(office.shown(QStringLiteral("unsaved-changes")));
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    if (how == u"403") office.harness.saveScreen(QStringLiteral("person-edit-refused"));
  }

  // Who is offered a new PIN and "Make inactive" on whose pages.
  void newPinAndMakeInactiveAreOfferedOnlyWhereTheRankAllows_data() {
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("person");
    // One value answers for two places: "New PIN" on the person's page and "Make inactive" on
    // their edit page. Each actor has one row where both are offered and one where both are
    // hidden; the owner's hidden row is their own page.
    QTest::addColumn<bool>("offered");
    QTest::newRow("owner on a manager") << "u-owner"
                                        << "u-manager" << true;
    QTest::newRow("owner on the owner") << "u-owner"
                                        << "u-owner" << false;
    QTest::newRow("manager on the owner") << "u-manager"
                                          << "u-owner" << false;
    QTest::newRow("manager on a cashier") << "u-manager"
                                          << "u-cashier" << true;
    QTest::newRow("supervisor on a manager") << "u-super"
                                             << "u-manager" << false;
    QTest::newRow("supervisor on a cashier") << "u-super"
                                             << "u-cashier" << true;
  }
  void newPinAndMakeInactiveAreOfferedOnlyWhereTheRankAllows() {
    QFETCH(QString, actor);
    QFETCH(QString, person);
    QFETCH(bool, offered);
    Office office;
    // The supervisor is passed in as a manager too. The page gets only the id, so the rows for
    // u-super still expect a supervisor's rights: no offer on a manager, an offer on a cashier.
    const StaffRole role = actor == u"u-owner" ? StaffRole::owner : StaffRole::manager;
    QVERIFY(office.openUsers(actorOf(actor.toLatin1().constData(), role)));
    QTRY_VERIFY(office.shown(QStringLiteral("person-row-") + person));
    QVERIFY(office.click(QStringLiteral("person-row-") + person));
    // The page has to be there before a hidden button means anything; checked sooner, "not
    // offered" would pass on a page that had not opened.
    QTRY_VERIFY(office.shown(QStringLiteral("record-name")));
    QCOMPARE(office.shown(QStringLiteral("person-new-pin")), offered);
    // Editing is open in every row, even where the other two are hidden, such as a manager on the
    // owner.
    QVERIFY(office.acts(QStringLiteral("edit-person")));
    if (actor == u"u-owner" && person == u"u-manager") office.harness.saveScreen(QStringLiteral("person-view"));
    if (actor == u"u-manager" && person == u"u-owner")
      office.harness.saveScreen(QStringLiteral("person-view-of-the-owner"));
    TAP(office, "edit-person");
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    QCOMPARE(office.shown(QStringLiteral("person-inactive")), offered);
  }

  void aManagerNeitherGivesNorChangesAManagersRole() {
    Office office;
    QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
    QTRY_VERIFY(office.acts(QStringLiteral("new-person")));
    TAP(office, "new-person");
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    QVERIFY(!office.shown(QStringLiteral("person-role-r-manager")));
    QVERIFY(office.shown(QStringLiteral("person-role-r-super")));
    // A new person starts with the cashier role chosen, so the name is the one thing missing when
    // Save is tapped below.
    QCOMPARE(office.onTop(QStringLiteral("person-role"))->property("selected").toString(), QStringLiteral("r-cashier"));
    QCOMPARE(office.text(QStringLiteral("back-office-title")), QStringLiteral("New person"));
    QVERIFY(!office.shown(QStringLiteral("person-inactive")));
    // The name is asked for before anything else.
    TAP(office, "save-person");
    // Compared without waiting, since a missing name is noticed before anything is sent.
    QCOMPARE(office.text(QStringLiteral("person-error")), QStringLiteral("Please add their name."));
    office.harness.saveScreen(QStringLiteral("person-edit-new"));
    TAP(office, "discard-person");
    QTRY_VERIFY(office.shown(QStringLiteral("users-search")));

    // A manager's page offers no Role field and saves the name only.
    TAP(office, "person-row-u-manager");
    TAP(office, "edit-person");
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    QVERIFY(!office.shown(QStringLiteral("person-role")));
    office.typeName(QStringLiteral("Mo Manager-Jones"));
    QVERIFY(office.shown(QStringLiteral("unsaved-changes")));
    TAP(office, "save-person");
    QTRY_COMPARE(office.text(QStringLiteral("back-office-title")), QStringLiteral("Mo Manager-Jones"));
    // The last request to this path is the save, as nothing else has gone to this person since.
    const FakeRequest patch = office.backend.requestsTo(QStringLiteral("/staff/u-manager")).last();
    // The body is compared whole, so a role sent along by mistake would fail here as well as a
    // wrong name.
    QCOMPARE(QString::fromStdString(patch.json().dump()), QStringLiteral(R"({"name":"Mo Manager-Jones"})"));
    QCOMPARE(office.text(QStringLiteral("record-Name")), QStringLiteral("Mo Manager-Jones"));
  }

  void theOwnerChangesARoleAndTheEditPageShowsIt() {
    Office office;
    QVERIFY(office.openUsers(actorOf("u-owner", StaffRole::owner)));
    QTRY_VERIFY(office.shown(QStringLiteral("person-row-u-super")));
    TAP(office, "person-row-u-super");
    TAP(office, "edit-person");
    QTRY_VERIFY(office.shown(QStringLiteral("person-role-r-manager")));
    QCOMPARE(office.text(QStringLiteral("back-office-title")), QStringLiteral("Edit Sue Visor"));
    // The way back is named after the person, because the edit page was opened from theirs.
    QCOMPARE(office.onTop(QStringLiteral("back-office-back"))->property("label").toString(),
             QStringLiteral("Sue Visor"));
    // Checked before any tap, so that the mark seen later can only come from the change of role.
    QVERIFY(!office.shown(QStringLiteral("unsaved-changes")));
    TAP(office, "person-role-r-manager");
    // The chosen chip again keeps it chosen.
    TAP(office, "person-role-r-manager");
    QCOMPARE(office.onTop(QStringLiteral("person-role"))->property("selected").toString(), QStringLiteral("r-manager"));
    QVERIFY(office.shown(QStringLiteral("unsaved-changes")));
    office.harness.saveScreen(QStringLiteral("person-edit"));
    TAP(office, "save-person");
    QTRY_COMPARE(office.text(QStringLiteral("record-Role")), QStringLiteral("Manager"));
    // The name is sent with the role although only the role was changed, unlike the manager's
    // save, which leaves the role out.
    QCOMPARE(QString::fromStdString(office.backend.requestsTo(QStringLiteral("/staff/u-super")).last().json().dump()),
             QStringLiteral(R"({"name":"Sue Visor","roleId":"r-manager"})"));
  }

  // A PIN on its way would be made and never shown if the page could go.
  void thePageStaysWhileAPinIsOnItsWay_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("calls");  // the last of them is held
    // Adding counts the roles and the people for the list, the roles again for the edit page, then
    // the POST: four. A new PIN needs no edit page, so it is the list's two and the login code:
    // three.
    QTest::newRow("adding a person") << "add" << 4;
    QTest::newRow("a new PIN") << "new PIN" << 3;
  }
  void thePageStaysWhileAPinIsOnItsWay() {
    QFETCH(QString, step);
    QFETCH(int, calls);
    Office office;
    QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
    QTRY_VERIFY(office.shown(QStringLiteral("person-row-u-cashier")));
    QString title;
    if (step == u"add") {
      TAP(office, "new-person");
      QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
      office.typeName(QStringLiteral("Nia New"));
      // The held reply goes to the next request, so it is queued only after Save acts, when the
      // edit page has its roles.
      office.service.failures << heldReply();
      TAP(office, "save-person");
      QCOMPARE(office.onTop(QStringLiteral("save-person"))->property("label").toString(), QStringLiteral("Saving…"));
      title = QStringLiteral("New person");
    } else {
      TAP(office, "person-row-u-cashier");
      TAP(office, "person-new-pin");
      office.service.failures << heldReply();
      TAP(office, "close-question-yes");
      title = QStringLiteral("Cal 10 Cashier");
    }
    // The tap on Back has to come while the reply is held, so this waits until the backend has
    // counted the request.
    QTRY_COMPARE(office.service.calls().size(), calls);
    TAP(office, "back-office-back");
    // The Back button is still there to be tapped, but the tap has to leave the page where it is;
    // an unchanged title shows that it did.
    QCOMPARE(office.text(QStringLiteral("back-office-title")), title);
  }

  // A new person added, given a login code and made inactive, as the backend saw it.
  void aNewPersonIsAddedGivenALoginCodeAndMadeInactive() {
    Office office;
    QVERIFY(office.openUsers(actorOf("u-manager", StaffRole::manager)));
    QTRY_VERIFY(office.acts(QStringLiteral("new-person")));
    TAP(office, "new-person");
    QTRY_VERIFY(office.acts(QStringLiteral("save-person")));
    // Typed with spaces around it; the dialog title and the body sent to the backend both have to
    // show the name trimmed.
    office.typeName(QStringLiteral("  Nia New "));
    TAP(office, "person-role-r-super");
    TAP(office, "save-person");
    QTRY_VERIFY(office.shown(QStringLiteral("pin-done")));
    QCOMPARE(office.text(QStringLiteral("pin-staff-id")), QStringLiteral("2001"));
    QCOMPARE(office.text(QStringLiteral("pin-value")), QStringLiteral("604213"));
    QCOMPARE(office.text(QStringLiteral("dialog-title")), QStringLiteral("Nia New"));
    office.harness.saveScreen(QStringLiteral("users-first-pin"));
    TAP(office, "pin-done");
    // Waits for the dialog to be gone altogether, not just hidden, before the list beneath is
    // used.
    QTRY_VERIFY(!office.harness.find(QStringLiteral("pin-dialog")));
    // Back on the list, loaded again with the new person in it.
    QTRY_VERIFY(office.shown(QStringLiteral("person-row-p-new-1")));
    QVERIFY(!office.shown(QStringLiteral("pin-dialog")));

    // Found by name: the list is longer than the table shows.
    office.onTop(QStringLiteral("users-search"))->setProperty("text", QStringLiteral("nia"));
    office.harness.settle();
    QCOMPARE(office.rows(), QStringList{"p-new-1"});
    TAP(office, "person-row-p-new-1");
    // Set before the second code is asked for. It differs from the first, 604213, so seeing it
    // later proves a new PIN was fetched and not the old one shown again.
    office.service.nextPin = QStringLiteral("905511");
    TAP(office, "person-new-pin");
    // Asked first: "No" makes nothing.
    QTRY_VERIFY(office.shown(QStringLiteral("close-question-no")));
    QCOMPARE(office.text(QStringLiteral("dialog-title")), QStringLiteral("Give Nia New a new PIN?"));
    office.harness.saveScreen(QStringLiteral("users-new-pin-question"));
    TAP(office, "close-question-no");
    QTRY_VERIFY(office.acts(QStringLiteral("person-new-pin")));
    // Saying no has to send nothing at all, which the screen alone could not show.
    QVERIFY(office.backend.requestsTo(QStringLiteral("/staff/p-new-1/login-code")).isEmpty());
    TAP(office, "person-new-pin");
    QTRY_VERIFY(office.shown(QStringLiteral("close-question-yes")));
    TAP(office, "close-question-yes");
    QTRY_COMPARE(office.text(QStringLiteral("pin-value")), QStringLiteral("905511"));
    TAP(office, "pin-done");
    QTRY_VERIFY(office.acts(QStringLiteral("person-new-pin")));

    TAP(office, "edit-person");
    QTRY_VERIFY(office.shown(QStringLiteral("person-inactive")));
    TAP(office, "person-inactive");
    QTRY_VERIFY(office.shown(QStringLiteral("close-question-yes")));
    QCOMPARE(office.text(QStringLiteral("dialog-title")), QStringLiteral("Make Nia New inactive?"));
    office.harness.saveScreen(QStringLiteral("users-inactive-question"));
    TAP(office, "close-question-yes");
    // The person's page shows them as the list loaded again gives them.
    QTRY_VERIFY2_WITH_TIMEOUT(office.service.calls().size() == 10, qPrintable(office.service.calls().join(u", ")),
                              10000);
    QTRY_VERIFY(office.shown(QStringLiteral("record-name")));
    QVERIFY(!office.shown(QStringLiteral("close-question-yes")));
    QCOMPARE(office.text(QStringLiteral("record-name")), QStringLiteral("Nia New"));
    // Passes when "New PIN" is hidden or when it is ready, and waits out the time in between when
    // it is shown but does not act.
    QTRY_VERIFY(!office.shown(QStringLiteral("person-new-pin")) || office.acts(QStringLiteral("person-new-pin")));
    office.harness.saveScreen(QStringLiteral("person-view-inactive"));

    // In order: the list's two requests, the roles for the new person's page, the POST, the list
    // again, the login code, the roles for the edit page, the DELETE, and last the people alone. A
    // request more, fewer or out of turn fails the test.
    QCOMPARE(office.service.calls(),
             (QStringList{"GET /roles", "GET /staff", "GET /roles", "POST /staff", "GET /roles", "GET /staff",
                          "POST /staff/p-new-1/login-code", "GET /roles", "DELETE /staff/p-new-1", "GET /staff"}));
    // Goes through the reads as well as the writes, so a page that forgets to say who is acting is
    // caught.
    for (const FakeRequest& request : office.backend.requests()) {
      QCOMPARE(request.header("X-Actor-Id"), std::optional<QByteArray>("u-manager"));
      QCOMPARE(request.header("Authorization"), std::optional<QByteArray>(kAuthorization));
    }
    // Index 1 is the POST: the first request to this path was the GET that filled the list. The
    // shop's id is sent although no step here picks a site.
    QCOMPARE(QString::fromStdString(office.backend.requestsTo(QStringLiteral("/staff")).at(1).json().dump()),
             QStringLiteral(R"({"name":"Nia New","roleId":"r-super","siteIds":["shop-1"]})"));
    // The DELETE marks the person inactive and keeps the record, which is why they can still be
    // listed below.
    QVERIFY((*office.service.find(QStringLiteral("p-new-1")))["active"] == false);

    // Back on the list they show as inactive.
    TAP(office, "back-office-back");
    QTRY_COMPARE(office.statusOf(QStringLiteral("p-new-1")), QStringLiteral("Inactive"));
    // The search for "nia" typed earlier still holds after the visit to the person's page and the
    // reload.
    QCOMPARE(office.rows(), QStringList{"p-new-1"});
  }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below, after
// the class.
QTEST_MAIN(TestUsersPagesUi)
#include "tst_users_pages_ui.moc"
