// The customer box's rules on fake stores and fake time: when a search may
// start, the pause it waits for, answers that come too late, what the popover
// says meanwhile, Enter and Escape, member codes, picks and the chips.
#include <QSignalSpy>
#include <QTest>

#include "customer_fakes.h"
#include "features/sale_screen/presentation/customer/prk_badge_tags.h"

// Drives a CustomerSearchBarController through the Bar fixture and checks what it shows, asks and
// puts on the sale. Text goes in through edit() or search(), the fake clock is moved past the
// debounce, and settle() lets pending answers arrive before the popover, rows, chip or basket is
// read. Behaviour is chosen by setting the fakes first: the scheme switched off, a slow or failing
// store, another person signed in, a payment begun. Each test builds its own Bar, so nothing
// carries over between tests or data rows. The metatype lets PrkBadge travel as a data column.
Q_DECLARE_METATYPE(PrkBadge)

namespace {

using namespace customer_fakes;
using namespace std::chrono_literals;

// Keeps a real demo identity and swaps its permissions for default ones, which the tests below
// expect to forbid adding customers. The list must hold at least five people for at(4).
StaffMember withoutCustomerAdds() {
  StaffMember person = demoStaff().at(4);
  person.permissions = RolePermissions{};
  return person;
}

}  // namespace

// Qt Test runs the private slots, and one with a _data twin runs once per row. The name and type
// in QFETCH have to match the column added there, or the row fails at run time.
class TestCustomerSearchBar : public QObject {
  Q_OBJECT

 private slots:
  // The rows sit on both sides of each limit. "42" is short but passes as a number, while "pr"
  // needs one letter more. With zeros in front the digits after them count: "0000 1234" leaves
  // four and only gives the hint, "0 12345" leaves five and is searched.
  void whenASearchStarts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("searched");
    QTest::addColumn<QString>("popover");
    QTest::newRow("two digits are a customer number") << "42" << true << "rows";
    QTest::newRow("two letters are not enough") << "pr" << false << "hint";
    QTest::newRow("three letters are") << "pri" << true << "notFound";
    QTest::newRow("leading zeros leave four digits") << "0000 1234" << false << "hint";
    QTest::newRow("a trunk zero and five digits") << "0 12345" << true << "notFound";
    QTest::newRow("blanks around are trimmed") << "  07700 900123  " << true << "rows";
    QTest::newRow("a member code is never searched") << "PRK1.abc" << false << "hidden";
  }
  void whenASearchStarts() {
    QFETCH(QString, typed);
    QFETCH(bool, searched);
    QFETCH(QString, popover);
    Bar t;
    // With the scheme off, rows can come only from the customer store or staff. A member code must
    // stay out of the search even so.
    t.prk->on = false;
    t.search(typed);
    QCOMPARE(!t.customers->asked.isEmpty(), searched);
    // Comparing the whole list also proves there was a single search. Only the outer blanks go: "
    // 07700 900123  " is asked as "07700 900123", with the inner blank kept.
    if (searched) QCOMPARE(t.customers->asked, QStringList{typed.trimmed()});
    // The kind is read only while the popover is up, so one column can cover both whether it shows
    // and what it says.
    const QString shownKind = t.bar.popoverShown() ? t.bar.popoverKind() : QStringLiteral("hidden");
    QCOMPARE(shownKind, popover);
  }

  void searchesWaitForAPauseInTyping() {
    Bar t;
    t.bar.edit(QStringLiteral("077"));
    t.clock.advance(100ms);
    t.bar.edit(QStringLiteral("07700 9"));
    // The second edit must restart the wait. It came at 100 ms, so the search is due at 280 ms and
    // this stops at 279 ms. A wait still counted from the first edit would have fired at 180 ms.
    // The times are written out here rather than taken from kDebounce, so a changed pause fails
    // this test.
    t.clock.advance(179ms);
    QVERIFY(t.customers->asked.isEmpty());
    // The popover already says it is looking during the pause, before any store has been asked.
    QCOMPARE(t.bar.popoverKind(), QStringLiteral("searching"));
    QCOMPARE(t.bar.popoverText(), QStringLiteral("Looking…"));
    t.clock.advance(1ms);
    t.settle();
    // One search, for the text standing when typing paused, at most 4 customers.
    QCOMPARE(t.customers->asked, QStringList{QStringLiteral("07700 9")});
    QCOMPARE(t.customers->limits, QList<int>{4});
  }

  void answersToOlderSearchesAreDropped_data() {
    QTest::addColumn<QString>("after");
    QTest::newRow("the text changed") << "next";
    QTest::newRow("escape") << "escape";
    QTest::newRow("the text became too short") << "short";
  }
  void answersToOlderSearchesAreDropped() {
    QFETCH(QString, after);
    Bar t;
    t.prk->on = false;
    // Holds the answer for "42" back two seconds, so it is still on its way when the text changes
    // below.
    t.customers->slow.insert(QStringLiteral("42"), 2000ms);
    t.bar.edit(QStringLiteral("42"));
    t.clock.advance(CustomerSearchBarController::kDebounce);
    // In this case the newer answer is the quick one, so the old answer would arrive last and
    // overwrite c3 if it were not dropped.
    if (after == u"next") {
      t.bar.edit(QStringLiteral("44"));
      t.clock.advance(CustomerSearchBarController::kDebounce);
    } else if (after == u"escape") {
      t.bar.escape();
    } else {
      // A lone zero is too short to search, so no newer search replaces the old one; the edit by
      // itself has to make the old answer void.
      t.bar.edit(QStringLiteral("0"));
    }
    t.settle();
    QVERIFY(t.bar.searched() != u"42");
    if (after == u"next") {
      QCOMPARE(t.rowKeys(), QStringList{QStringLiteral("customer-result-c3")});
    } else {
      QVERIFY(t.bar.customers().isEmpty());
      // Escape empties the box, while a too short text stays as typed.
      QCOMPARE(t.bar.text(), after == u"escape" ? QString() : QStringLiteral("0"));
    }
  }

  void inTheSchemeNobodyFoundKeepsLookingUntilMembersAnswer() {
    Bar t;
    t.prk->searchTakes = 1000ms;
    t.bar.edit(QStringLiteral("goldie"));
    // Stops halfway through the members' 1000 ms, with the customers' answer already due.
    t.clock.advance(CustomerSearchBarController::kDebounce + 500ms);
    // Delivers what is ready without moving the clock. Calling settle() here would let the members
    // answer too, and the state in between would be missed.
    QCoreApplication::processEvents();
    // Customers answered (nobody) but the members have not: no not-found panel yet.
    QCOMPARE(t.customers->asked.size(), 1);
    QCOMPARE(t.bar.popoverKind(), QStringLiteral("searching"));
    t.settle();
    QCOMPARE(t.rowKeys(), QStringList{QStringLiteral("member-result-m1")});
    const QVariantMap row = t.bar.rows().first().toMap();
    QCOMPARE(row.value(QStringLiteral("title")).toString(), QStringLiteral("Goldie"));
    QCOMPARE(row.value(QStringLiteral("points")).toString(), QStringLiteral("1250 pts"));
  }

  void customersShowBeforeMembersAnswer() {
    Bar t;
    t.prk->searchTakes = 1000ms;
    t.bar.edit(QStringLiteral("42"));
    // Ten milliseconds past the pause is enough for the customers and far short of the members'
    // 1000 ms, so the row seen next cannot have waited for them.
    t.clock.advance(CustomerSearchBarController::kDebounce + 10ms);
    QCoreApplication::processEvents();
    QCOMPARE(t.rowKeys(), QStringList{QStringLiteral("customer-result-c1")});
    t.settle();
    QCOMPARE(t.prk->searched, QStringList{QStringLiteral("42")});
  }

  void outsideTheSchemeMembersAreNeverSearched() {
    Bar t;
    t.prk->on = false;
    // The same word finds member m1 when the scheme is on, so finding nobody here shows that the
    // members were left out.
    t.search(QStringLiteral("goldie"));
    QCOMPARE(t.bar.popoverKind(), QStringLiteral("notFound"));
    QCOMPARE(t.bar.popoverText(), QStringLiteral("We couldn’t find “goldie”."));
    QVERIFY(t.prk->searched.isEmpty());
  }

  // The word in the first column picks the fake that breaks. A failing customer search takes over
  // the popover, whereas a failure in staff, scheme check or members only costs that source's
  // rows.
  void failures_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("popover");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("customer search, told as it stands") << "customers staff"
                                                        << "error" << QStringList{};
    QTest::newRow("customer search, unexpected") << "customers"
                                                 << "error" << QStringList{};
    QTest::newRow("Staff ID search: customers still show")
        << "staff"
        << "rows" << QStringList{QStringLiteral("customer-result-c2")};
    QTest::newRow("scheme check: counts as not in it")
        << "connected"
        << "rows"
        << QStringList{QStringLiteral("staff-result-demo-staff-manager"), QStringLiteral("customer-result-c2")};
    QTest::newRow("member search: no members")
        << "members"
        << "rows"
        << QStringList{QStringLiteral("staff-result-demo-staff-manager"), QStringLiteral("customer-result-c2")};
  }
  void failures() {
    QFETCH(QString, failing);
    QFETCH(QString, popover);
    QFETCH(QStringList, rows);
    Bar t;
    if (failing == u"customers staff")
      t.customers->failure = std::make_exception_ptr(CustomerException(QStringLiteral("Customers are resting.")));
    else if (failing == u"customers")
      t.customers->failure = std::make_exception_ptr(std::runtime_error("disk gone"));
    // Whole words are compared, so "customers staff" breaks the customer search alone and leaves
    // the staff lookup working.
    t.staff->fails = failing == u"staff";
    t.prk->connectedFails = failing == u"connected";
    t.prk->searchFails = failing == u"members";
    // "1002" is both a colleague's Staff ID and customer c2's number, so the rows show which
    // source dropped out.
    t.search(QStringLiteral("1002"));
    QCOMPARE(t.bar.popoverKind(), popover);
    QCOMPARE(t.rowKeys(), rows);
    if (failing == u"customers staff") QCOMPARE(t.bar.popoverText(), QStringLiteral("Customers are resting."));
    // An unexpected exception's own text must not reach the cashier; only a CustomerException's
    // message is shown as it stands.
    if (failing == u"customers") QVERIFY(!t.bar.popoverText().contains(u"disk"));
    if (failing == u"connected") QVERIFY(t.prk->searched.isEmpty());
    // The next change of text tries again.
    t.customers->failure = nullptr;
    // Only the customer failure has been lifted. In the other cases the fault is still set, and
    // "42" must find its customer all the same.
    t.search(QStringLiteral("42"));
    QCOMPARE(t.bar.popoverKind(), QStringLiteral("rows"));
  }

  void staffIdsFindColleagues_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a Staff ID lists the colleague first")
        << "1002"
        << QStringList{QStringLiteral("staff-result-demo-staff-manager"), QStringLiteral("customer-result-c2")};
    QTest::newRow("with # in front") << "#1004" << QStringList{QStringLiteral("staff-result-demo-staff-cashier-2")};
    QTest::newRow("three digits are never a Staff ID") << "100" << QStringList{};
  }
  void staffIdsFindColleagues() {
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    Bar t;
    t.prk->on = false;
    t.search(typed);
    QCOMPARE(t.rowKeys(), rows);
    // first() below needs a row, and "100" gives none.
    if (rows.isEmpty()) return;
    const QVariantMap staffRow = t.bar.rows().first().toMap();
    // The shared start "Staff ID 100" fits both 1002 and 1004, so one check serves both rows.
    QVERIFY(staffRow.value(QStringLiteral("note")).toString().startsWith(u"Staff ID 100"));
    QCOMPARE(staffRow.value(QStringLiteral("tags")).toList().first().toMap().value(QStringLiteral("badge")),
             QVariant(QStringLiteral("colleague")));
  }

  // A whole code here is PRK1 and three more parts split by dots, none of them empty. Two parts,
  // or a gap as in "user7..y", make it broken.
  void memberCodesGoToTheMemberScan_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("a whole code") << "PRK1.user7.x.y" << true;
    QTest::newRow("a broken code") << "PRK1.user7.x" << false;
    QTest::newRow("an empty part") << "PRK1.user7..y" << false;
  }
  void memberCodesGoToTheMemberScan() {
    QFETCH(QString, typed);
    QFETCH(bool, handedOn);
    Bar t;
    QSignalSpy blurred(&t.bar, &CustomerSearchBarController::blurWanted);
    t.search(typed);
    QVERIFY(t.customers->asked.isEmpty());
    QVERIFY(!t.bar.popoverShown());
    // Nothing is handed on while typing; Enter does it. A whole code then clears the box and gives
    // up focus, while a broken one stays in place, so it can be corrected.
    t.bar.submit();
    QCOMPARE(t.memberCodes.size(), handedOn ? 1 : 0);
    QCOMPARE(t.bar.text(), handedOn ? QString() : typed);
    QCOMPARE(blurred.size(), handedOn ? 1 : 0);
    if (handedOn) QCOMPARE(t.memberCodes.first().first().toString(), typed);
  }

  void enter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("waitForAnswer");
    QTest::addColumn<bool>("mayAdd");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("one customer is picked") << "42" << true << true << "customer c1";
    QTest::newRow("one member is picked") << "goldie" << true << true << "member m1";
    QTest::newRow("one colleague, after the PIN check") << "#1004" << true << true << "staff demo-staff-cashier-2";
    QTest::newRow("two found: nothing") << "1002" << true << true << "nothing";
    QTest::newRow("nobody: the new customer dialog") << "07700 900999" << true << true << "create";
    QTest::newRow("nobody, not allowed to add: nothing") << "07700 900999" << true << false << "nothing";
    QTest::newRow("before the answer: nothing") << "42" << false << true << "nothing";
    QTest::newRow("not ready: nothing") << "pr" << true << true << "nothing";
  }
  void enter() {
    QFETCH(QString, typed);
    QFETCH(bool, waitForAnswer);
    QFETCH(bool, mayAdd);
    QFETCH(QString, outcome);
    Bar t;
    if (!mayAdd) t.signedIn = withoutCustomerAdds();
    // Uses edit() rather than search(), so that one row can press Enter while the pause is still
    // running.
    t.bar.edit(typed);
    if (waitForAnswer) {
      t.clock.advance(CustomerSearchBarController::kDebounce);
      t.settle();
    }
    t.bar.submit();
    // The colleague's PIN check has to finish before the basket is read.
    t.settle();
    const BasketPtr& basket = t.sale.notifier.basket();
    // Later checks overwrite earlier ones, so a new customer dialog opened by mistake beside a
    // pick shows as "create" and fails the row.
    QString happened = QStringLiteral("nothing");
    if (basket->customer) happened = QStringLiteral("customer ") + basket->customer->id;
    if (basket->member) happened = QStringLiteral("member ") + basket->member->memberRef.value_or(QString());
    if (basket->staffBuyer) happened = QStringLiteral("staff ") + basket->staffBuyer->id;
    if (!t.created.isEmpty()) happened = QStringLiteral("create");
    QCOMPARE(happened, outcome);
    // The dialog is given the text as typed, so it need not be entered twice.
    if (outcome == u"create") QCOMPARE(t.created.first().first().toString(), typed);
    if (outcome.startsWith(u"staff")) QCOMPARE(t.confirmAsked.size(), 1);
    // Somebody put on the sale ends the search; nothing else does.
    QCOMPARE(t.bar.text().isEmpty(), outcome != u"nothing" && outcome != u"create");
  }

  void aColleagueWhoseCheckFailsIsNotPutOnTheSale() {
    Bar t;
    t.confirmAnswer = false;
    t.search(QStringLiteral("#1004"));
    t.bar.pickRow(0);
    t.settle();
    QCOMPARE(t.confirmAsked.size(), 1);
    QVERIFY(!t.sale.notifier.basket()->staffBuyer);
    // The search is left standing after a refused check, so the colleague can be picked again.
    QCOMPARE(t.bar.text(), QStringLiteral("#1004"));
  }

  void theNotFoundPanelOffersAddingOnlyToThoseAllowed() {
    Bar t;
    t.search(QStringLiteral("07700 900999"));
    QCOMPARE(t.bar.popoverKind(), QStringLiteral("notFound"));
    QVERIFY(t.bar.mayAdd());
    t.bar.addNew();
    QCOMPARE(t.created.size(), 1);
    // The same bar is kept while the signed-in person changes, so the right to add must be looked
    // up at each call and not remembered.
    t.signedIn = withoutCustomerAdds();
    QVERIFY(!t.bar.mayAdd());
    // addNew() has to refuse by itself, not rely on the panel hiding its button. The count below
    // stays at the one dialog opened earlier.
    t.bar.addNew();
    // With nobody signed in there is no right to add.
    t.signedIn.reset();
    QVERIFY(!t.bar.mayAdd());
    QCOMPARE(t.created.size(), 1);
  }

  void anyoneNewOnTheSaleEndsTheSearch() {
    Bar t;
    t.search(QStringLiteral("42"));
    QVERIFY(t.bar.popoverShown());
    // Someone else (a scan, the dialog) puts a customer on the sale.
    t.sale.notifier.setCustomer(customer("c9", "Zed", "+447700900111", 9));
    // There is no settle() before this, so the bar must clear as soon as the basket changes,
    // although c9 was not among its results.
    QCOMPARE(t.bar.text(), QString());
    QVERIFY(!t.bar.popoverShown());
    QVERIFY(t.bar.customers().isEmpty());
  }

  // Narrow chips drop the detail line: a customer has none at 280 and one at 420, a member none at
  // 200 and one at 340. The width cuts lie somewhere between those values.
  void chips_data() {
    QTest::addColumn<QString>("onSale");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("detail");
    QTest::newRow("customer, narrow") << "customer" << 280.0 << "customer"
                                      << "Tom" << QStringList{"vip"} << "";
    QTest::newRow("customer, wide") << "customer" << 420.0 << "customer"
                                    << "Tom" << QStringList{"vip"} << "+44 7700 900456 · Customer no. 1002";
    QTest::newRow("scanned member, narrow: scheme form") << "member" << 200.0 << "member"
                                                         << "Goldie" << QStringList{"gold"} << "";
    QTest::newRow("scanned member, wide") << "member" << 340.0 << "member"
                                          << "Goldie" << QStringList{"gold"} << "1250 pts";
    QTest::newRow("searched member: no tier") << "searched member" << 340.0 << "member"
                                              << "Goldie" << QStringList{} << "1250 pts";
    QTest::newRow("staff buyer wins") << "staff" << 420.0 << "staff"
                                      << "Daniel" << QStringList{"colleague"} << "";
  }
  void chips() {
    QFETCH(QString, onSale);
    QFETCH(qreal, width);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    QFETCH(QString, detail);
    Bar t;
    BasketNotifier& basket = t.sale.notifier;
    QCOMPARE(t.bar.chipKind(), QString());
    PrkMember goldie = member("m1", "Goldie", 1250);
    // Only a member carrying a scanned code gets a tier tag. The same Goldie without one shows her
    // points but no tag.
    if (onSale == u"member") goldie.code = QStringLiteral("PRK1.u.x.y");
    if (onSale == u"customer") basket.setCustomer(customer("c2", "Tom", "+447700900456", 1002, {"vip"}));
    // contains() matches both "member" and "searched member", while the code above is set for the
    // exact word only.
    if (onSale.contains(u"member")) basket.setMember(goldie);
    if (onSale == u"staff") {
      // The member goes on first, so the staff buyer must win over someone already there. Taking
      // the buyer off must then leave no member chip behind, as the last check shows.
      basket.setMember(goldie);
      basket.setStaffBuyer(StaffBuyer{QStringLiteral("demo-staff-manager"), QStringLiteral("Daniel"), 1002});
    }
    QCOMPARE(t.bar.chipKind(), kind);
    QCOMPARE(t.bar.chipName(), name);
    QStringList shown;
    for (const QVariant& tag : t.bar.chipTags(width)) shown << tag.toMap().value(QStringLiteral("badge")).toString();
    QCOMPARE(shown, tags);
    // The scheme form is expected at both member widths, not just the narrow one.
    if (kind == u"member" && !tags.isEmpty())
      QCOMPARE(t.bar.chipTags(width).first().toMap().value(QStringLiteral("scheme")).toBool(), true);
    QCOMPARE(t.bar.chipDetail(width), detail);
    QVERIFY(t.bar.chipClosable());
    t.bar.takeOff();
    QCOMPARE(t.bar.chipKind(), QString());
  }

  void aMemberOrCustomerStaysOnceTheSaleIsBeingPaid() {
    Bar t;
    PrkMember goldie = member("m1", "Goldie", 1250);
    t.sale.notifier.setMember(goldie);
    t.paymentStarted = true;
    QVERIFY(!t.bar.chipClosable());
    // The call itself has to do nothing during payment, since hiding the button would not stop
    // another caller.
    t.bar.takeOff();
    QVERIFY(t.sale.notifier.basket()->member);
    // A customer on a sale with a tender cannot be taken off either.
    t.sale.notifier.setCustomer(customer("c2", "Tom", "+447700900456", 1002));
    QVERIFY(!t.bar.chipClosable());
    t.bar.takeOff();
    QVERIFY(t.sale.notifier.basket()->customer);
    // The tip names the customer even while the chip cannot be closed.
    QCOMPARE(t.bar.chipCloseTip(), QStringLiteral("Take the customer off this sale"));
    // Before payment starts the customer can go again.
    t.paymentStarted = false;
    // No search or basket change comes in between, so the answer must follow the payment state as
    // it is now.
    QVERIFY(t.bar.chipClosable());
    t.bar.takeOff();
    QVERIFY(!t.sale.notifier.basket()->customer);
    // The staff buyer chip keeps its close button.
    t.paymentStarted = true;
    t.sale.notifier.setStaffBuyer(StaffBuyer{QStringLiteral("s"), QStringLiteral("Sam"), 1009});
    QVERIFY(t.bar.chipClosable());
    QCOMPARE(t.bar.chipCloseTip(), QStringLiteral("Take them off this sale"));
  }

  void badgeTagsWearTheirColours_data() {
    QTest::addColumn<PrkBadge>("badge");
    QTest::addColumn<bool>("scheme");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("ink");
    QTest::newRow("colleague") << PrkBadge::colleague << false << "COLLEAGUE"
                               << "#bfddf7"
                               << "#0a0a0a";
    QTest::newRow("vip") << PrkBadge::vip << false << "VIP"
                         << "#dccff5"
                         << "#0a0a0a";
    QTest::newRow("gold") << PrkBadge::gold << false << "GOLD"
                          << "#f2c230"
                          << "#0a0a0a";
    QTest::newRow("silver") << PrkBadge::silver << false << "SILVER"
                            << "#c8cdd3"
                            << "#0a0a0a";
    QTest::newRow("member") << PrkBadge::member << false << "MEMBER"
                            << "#cfe9d8"
                            << "#0a0a0a";
    // The scheme's form replaces the badge's own colours: silver loses its grey fill for the
    // scheme's yellow, and the words gain the PRK prefix.
    QTest::newRow("any badge in the scheme's form") << PrkBadge::silver << true << "PRK · SILVER"
                                                    << "#fdd734"
                                                    << "#5f5000";
  }
  void badgeTagsWearTheirColours() {
    QFETCH(PrkBadge, badge);
    QFETCH(bool, scheme);
    QFETCH(QString, words);
    QFETCH(QString, fill);
    QFETCH(QString, ink);
    const BadgeTagLook look = badgeTagLook(badge, scheme);
    QCOMPARE(look.words, words);
    // name() gives lower-case #rrggbb, so the colours in the table must be written that way.
    // Transparency is not compared.
    QCOMPARE(look.fill.name(), fill);
    QCOMPARE(look.ink.name(), ink);
  }

  void popoverFollowsFocusAndText() {
    Bar t;
    // Focus is taken away on purpose, as the other tests see the popover without setting it.
    t.bar.setFocused(false);
    t.bar.edit(QStringLiteral("pr"));
    QVERIFY(!t.bar.popoverShown());
    // Focus alone must bring up the hint for text already in the box, with no new edit.
    t.bar.setFocused(true);
    QVERIFY(t.bar.popoverShown());
    QCOMPARE(t.bar.popoverText(), QStringLiteral("Type their phone number, email or customer number."));
    t.bar.escape();
    QVERIFY(!t.bar.popoverShown());
    QCOMPARE(t.bar.text(), QString());
  }
};

// Starts a QCoreApplication without a display, which the event handling needs. The class is
// declared in this source file, so its moc output must be included below it.
QTEST_GUILESS_MAIN(TestCustomerSearchBar)
#include "tst_customer_search_bar.moc"
