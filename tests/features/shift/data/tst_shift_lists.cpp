// The shop's cash lists from a real till database: reasons shop first, the
// voucher tender and whether vouchers are offered, suppliers and adding one
// (told to the cloud, or kept on the till when the cloud cannot be reached),
// and the till settings.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "core/db/sync/sync_database.h"
#include "features/shift/data/shift_lists.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "shift_rows.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// The phrases of the errors reported while it lives.
class ReportedErrors {
 public:
  // The listener holds `this`, so the object must outlive its registration and stay where it is;
  // copying is deleted below for that reason.
  ReportedErrors() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  // This empties the whole shared list, not just the entry added above, so keep no more than one
  // such listener alive at a time.
  ~ReportedErrors() { errorListeners().clear(); }
  ReportedErrors(const ReportedErrors&) = delete;
  ReportedErrors& operator=(const ReportedErrors&) = delete;

  QStringList wheres;
};

struct Shop {
  // With `withCloud` false, new suppliers go to the local-only calls instead of the fake backend.
  // The cast gives both branches of the conditional the same type, which it needs to compile. The
  // identity is copied into the lambda, so it outlives the constructor's argument.
  explicit Shop(bool withCloud = true, std::optional<TillIdentity> identity = sampleTillIdentity())
      : till(TillFixtureOptions{.identity = identity}),
        cloud(till.api, till.till),
        lists(
            till.db, [identity] { return identity; },
            withCloud ? static_cast<SupplierCloud&>(cloud) : localOnlyShiftCloud().suppliers) {}

  // The order matters: `cloud`, `rows` and `lists` are all built from `till`, and `lists` also
  // takes `cloud`, so both must be declared first.
  TillFixture till;
  ApiShiftCloud cloud;
  ShiftRows rows{till.db};
  ShiftLists lists;

  // Inserts one reason row, active and with sort 0 unless `more` says otherwise. A null `site`
  // makes a reason that belongs to no single shop.
  void reason(const QString& id, const QVariant& site, const QString& kind, const QString& name,
              const QVariantMap& more = {}) const {
    QVariantMap row{{"id", id}, {"site_id", site}, {"kind", kind}, {"name", name}, {"active", 1}, {"sort", 0}};
    // Inserting a map replaces the values of keys already there, so `{"active", 0}` in `more`
    // turns the default 1 into 0.
    row.insert(more);
    rows.insert("reasons", row);
  }
  [[nodiscard]] QStringList reasonNames(ReasonKind kind) {
    QStringList names;
    for (const CashReason& reason : awaitTask(lists.reasons(kind))) names << reason.name;
    return names;
  }
  // Reads back what `addSupplier` wrote on the till. Rows the tests insert themselves don't set
  // `till_new`, so they are not counted here.
  [[nodiscard]] SqlRows suppliersKept() const {
    return awaitTask(till.db->getAll(QStringLiteral(
        "SELECT name, organisation_id, updated_by, till_new, active FROM suppliers WHERE till_new = 1")));
  }
};

}  // namespace

class TestShiftLists : public QObject {
  Q_OBJECT

 private slots:
  void reasonsAreTheShopsOwnFirst() {
    Shop shop;
    shop.reason("org-void", QVariant(), "void", "Customer changed mind");
    shop.reason("other-void", "s2", "void", "Other shop");
    shop.reason("other-refund", "s2", "refund", "Faulty");
    // Inserted before the reason with sort 1, so the expected order can come from `sort` and not
    // from the order of insertion.
    shop.reason("own-void-b", "s1", "void", "Wrong item", {{"sort", 2}});
    shop.reason("own-void-a", "s1", "void", "Scanned twice", {{"sort", 1}});
    shop.reason("own-old", "s1", "void", "Old", {{"active", 0}});
    shop.reason("own-gone", "s1", "void", "Gone", {{"deleted_at", "2025-01-01T00:00:00Z"}});
    // The shop has reasons of its own (void ones), so it sees no one else's refund reasons.
    QCOMPARE(shop.reasonNames(ReasonKind::voidSale), (QStringList{"Scanned twice", "Wrong item"}));
    QCOMPARE(shop.reasonNames(ReasonKind::refund), QStringList());
  }

  void aShopWithoutReasonsSeesEveryShops() {
    Shop shop;
    shop.reason("org-void", QVariant(), "void", "Customer changed mind", {{"return_to_stock", 0}});
    shop.reason("other-void", "s2", "void", "Other shop", {{"shared_key", "k-other"}, {"max_percent", 20}});
    const QList<CashReason> reasons = awaitTask(shop.lists.reasons(ReasonKind::voidSale));
    QCOMPARE(reasons.size(), 2);
    // A reason with no `shared_key` uses its own id as the key, and one with no `max_percent` has
    // no limit. The last field follows `return_to_stock`: 0 gives false, and the next row, which
    // leaves it out, gives true.
    QCOMPARE(reasons.at(0), (CashReason{"org-void", "Customer changed mind", "org-void", std::nullopt, false}));
    QCOMPARE(reasons.at(1), (CashReason{"other-void", "Other shop", "k-other", 20, true}));
  }

  void theReasonWatchAnswersAgainAfterAChange() {
    Shop shop;
    std::unique_ptr<WatchedQuery> watch = shop.lists.watchReasons(ReasonKind::paidOut);
    QSignalSpy changed(watch.get(), &WatchedQuery::rowsChanged);
    // An empty list could also mean that the query has not run yet. Waiting for a first result
    // makes the empty check below mean that there are no reasons.
    QTRY_VERIFY(watch->hasResult());
    QCOMPARE(ShiftLists::reasonsOf(watch->rows()), QList<CashReason>());
    shop.reason("milk", "s1", "paid_out", "Milk");
    QTRY_COMPARE(ShiftLists::reasonsOf(watch->rows()).size(), 1);
  }

  void vouchersAreOfferedOnlyWhenTheShopTakesThemAndHasATender_data() {
    // An invalid `QVariant` in either of the first two columns means that shop gets no settings
    // row, which differs from a row holding 0.
    QTest::addColumn<QVariant>("ownTakes");
    QTest::addColumn<QVariant>("otherTakes");
    QTest::addColumn<bool>("tender");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("takes them and has a tender") << QVariant(1) << QVariant() << true << false;
    QTest::newRow("no tender") << QVariant(1) << QVariant() << false << true;
    QTest::newRow("does not take them") << QVariant(0) << QVariant() << true << true;
    QTest::newRow("only another shop takes them") << QVariant(0) << QVariant(1) << true << true;
    QTest::newRow("no settings of its own") << QVariant() << QVariant(1) << true << true;
  }
  void vouchersAreOfferedOnlyWhenTheShopTakesThemAndHasATender() {
    QFETCH(QVariant, ownTakes);
    QFETCH(QVariant, otherTakes);
    QFETCH(bool, tender);
    QFETCH(bool, hidden);
    Shop shop;
    // The other shop's row comes first, as a synced table may give it.
    if (otherTakes.isValid())
      shop.rows.insert("site_settings", {{"id", "a-other"}, {"site_id", "s2"}, {"take_vouchers", otherTakes}});
    if (ownTakes.isValid())
      shop.rows.insert("site_settings", {{"id", "b-own"}, {"site_id", "s1"}, {"take_vouchers", ownTakes}});
    // The tender is stored with the kind `coupon`, while the next test stores `voucher`; both must
    // count as the shop's voucher tender.
    if (tender)
      shop.rows.insert("tender_types", {{"id", "tv"}, {"site_id", "s1"}, {"kind", "coupon"}, {"name", "Gift"}});
    // The list names what to hide, so an empty set means vouchers are offered.
    const QSet<TenderKind> expected = hidden ? QSet<TenderKind>{TenderKind::voucher} : QSet<TenderKind>{};
    QCOMPARE(awaitTask(shop.lists.hiddenTenders()), expected);
  }

  void theVoucherTendersName() {
    Shop shop;
    // With no tender row the name falls back to "Voucher" and the drawer opens.
    QCOMPARE(awaitTask(shop.lists.voucherTender()), (VoucherTender{"Voucher", true}));
    shop.rows.insert("tender_types", {{"id", "other"}, {"site_id", "s2"}, {"kind", "voucher"}, {"name", "Other's"}});
    shop.rows.insert("tender_types",
                     {{"id", "blank"}, {"site_id", "s1"}, {"kind", "voucher"}, {"name", "   "}, {"sort", 1}});
    // Neither row changes the answer: the first belongs to another shop, and a name of spaces
    // counts as no name.
    QCOMPARE(awaitTask(shop.lists.voucherTender()), (VoucherTender{"Voucher", true}));
    // This row sorts before the blank one, 0 against 1. Its name is trimmed to "Tokens", and
    // `opens_drawer` 0 gives false.
    shop.rows.insert("tender_types", {{"id", "own"},
                                      {"site_id", "s1"},
                                      {"kind", "voucher"},
                                      {"name", " Tokens "},
                                      {"sort", 0},
                                      {"opens_drawer", 0}});
    QCOMPARE(awaitTask(shop.lists.voucherTender()), (VoucherTender{"Tokens", false}));
  }

  void suppliersAreTheActiveOnesByName() {
    Shop shop;
    // Inserted ahead of "Apples Ltd", so the expected order has to come from sorting by name.
    shop.rows.insert("suppliers", {{"id", "b"}, {"name", "Bakery"}, {"active", 1}});
    shop.rows.insert("suppliers", {{"id", "a"}, {"name", "Apples Ltd"}, {"active", 1}});
    shop.rows.insert("suppliers", {{"id", "c"}, {"name", "Closed"}, {"active", 0}});
    QCOMPARE(awaitTask(shop.lists.suppliers()), (QList<TillSupplier>{{"a", "Apples Ltd"}, {"b", "Bakery"}}));
  }

  void aNewSupplierIsPostedToTheCloud() {
    Shop shop;
    shop.till.backend.on("POST", "/sync/suppliers").reply(200, envelopeOk({{"id", "cloud-1"}, {"name", "Dairy Co"}}));
    // The name is tidied before it is sent: outer spaces go and inner runs become one, so "  Dairy
    // Co " is posted as "Dairy Co". The id in the answer is the one the cloud gave.
    const TillSupplier supplier = awaitTask(shop.lists.addSupplier(std::nullopt, "  Dairy   Co ", "ann"));
    QCOMPARE(supplier, (TillSupplier{"cloud-1", "Dairy Co"}));
    const QList<FakeRequest> posted = shop.till.backend.requestsTo("/sync/suppliers");
    QCOMPARE(posted.size(), 1);
    const nlohmann::ordered_json body = posted.first().json();
    QCOMPARE(QString::fromStdString(body.at("name").get<std::string>()), QStringLiteral("Dairy Co"));
    QCOMPARE(QString::fromStdString(body.at("staffId").get<std::string>()), QStringLiteral("ann"));
    // With no approver the field is sent as null, where the store Z close leaves it out.
    QVERIFY(body.at("approvedBy").is_null());
    QVERIFY(posted.first().header("authorization").has_value());
    // The row comes back through sync; nothing is written here.
    QCOMPARE(shop.suppliersKept().size(), size_t(0));
  }

  void aNewSupplierIsKeptOnTheTillWhenTheCloudCannotTakeIt_data() {
    QTest::addColumn<int>("failure");  // 0 no call, 1 server error, 2 unreachable, 3 too slow
    QTest::addColumn<QVariant>("approvedBy");
    QTest::addColumn<QString>("updatedBy");
    QTest::newRow("no cloud call") << 0 << QVariant() << QStringLiteral("ann");
    // The one row with an approver: `updated_by` then holds the approver, "boss", and otherwise
    // the member of staff who typed the name.
    QTest::newRow("server error") << 1 << QVariant("boss") << QStringLiteral("boss");
    QTest::newRow("unreachable") << 2 << QVariant() << QStringLiteral("ann");
    QTest::newRow("no answer within 2 s") << 3 << QVariant() << QStringLiteral("ann");
  }
  void aNewSupplierIsKeptOnTheTillWhenTheCloudCannotTakeIt() {
    QFETCH(int, failure);
    QFETCH(QVariant, approvedBy);
    QFETCH(QString, updatedBy);
    // Failure 0 builds the shop on the local-only calls, so no request is tried; the other three
    // go to the fake backend and fail there.
    Shop shop(failure != 0);
    ReportedErrors reported;
    if (failure == 1) shop.till.backend.on("POST", "/sync/suppliers").reply(503, envelopeError("unavailable", "Down"));
    if (failure == 2) shop.till.backend.on("POST", "/sync/suppliers").closeConnection();
    if (failure == 3) shop.till.backend.on("POST", "/sync/suppliers").hang();
    const std::optional<QString> approver =
        approvedBy.isValid() ? std::optional<QString>(approvedBy.toString()) : std::nullopt;

    // The task is started and kept, since the slow case has to move the clock before there is an
    // answer to await.
    QCoro::Task<TillSupplier> adding = shop.lists.addSupplier(approver, "Dairy Co", "ann");
    if (failure == 3) {
      // The request has to be out before the two seconds are let pass; otherwise the limit might
      // not be running yet and the task would never finish.
      QTRY_COMPARE(shop.till.backend.requests().size(), 1);
      shop.till.clock.advance(2s);
    }
    const TillSupplier supplier = awaitTask(adding);

    QCOMPARE(supplier.name, QStringLiteral("Dairy Co"));
    const SqlRows kept = shop.suppliersKept();
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept.front().text(u"name"), std::optional<QString>("Dairy Co"));
    // The organisation comes from the till's identity, not from anything passed to `addSupplier`.
    QCOMPARE(kept.front().text(u"organisation_id"), std::optional<QString>("o1"));
    QCOMPARE(kept.front().text(u"updated_by"), std::optional<QString>(updatedBy));
    QCOMPARE(kept.front().integer(u"active"), std::optional<qint64>(1));
    // The supplier can be picked at once, under the same id that was returned, without waiting for
    // a sync.
    QCOMPARE(awaitTask(shop.lists.suppliers()), (QList<TillSupplier>{supplier}));
    // The caller gets a normal answer in each case, so the report is the one trace of a failed
    // cloud call.
    if (failure != 0) QCOMPARE(reported.wheres, QStringList{"new supplier, kept on the till"});
  }

  void aRefusedSupplierReachesTheCaller() {
    Shop shop;
    shop.till.backend.on("POST", "/sync/suppliers").reply(422, envelopeError("invalid", "Name taken"));
    // A 422 is the cloud's decision about the name, not an outage like the 503 above, so it is
    // thrown and no row is kept. Keeping one would store a supplier the cloud has refused.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(shop.lists.addSupplier(std::nullopt, "Dairy Co", "ann")));
    QCOMPARE(shop.suppliersKept().size(), size_t(0));
  }

  void aSupplierOfTheSameNameIsAnsweredAsItIs() {
    Shop shop(false);
    shop.rows.insert("suppliers",
                     {{"id", "gone"}, {"name", "DAIRY CO"}, {"active", 1}, {"deleted_at", "2025-01-01T00:00:00Z"}});
    shop.rows.insert("suppliers", {{"id", "asleep"}, {"name", "dairy co"}, {"active", 0}});
    // Names are compared after tidying and without regard to case, so " Dairy  Co" matches both
    // rows. The deleted one is passed over; the inactive one is returned with its own id and
    // spelling, and no second row is written.
    QCOMPARE(awaitTask(shop.lists.addSupplier(std::nullopt, " Dairy  Co", "ann")),
             (TillSupplier{"asleep", "dairy co"}));
    QCOMPARE(shop.suppliersKept().size(), size_t(0));
  }

  void aBlankSupplierNameIsRefused() {
    Shop shop(false);
    try {
      // A space, a tab and a space tidy down to nothing, so the name is refused as if it were
      // empty.
      awaitTask(shop.lists.addSupplier(std::nullopt, " \t ", "ann"));
      QFAIL("a blank name was taken");
    } catch (const StaffMessageException& refused) {
      QCOMPARE(refused.message(), QStringLiteral("Type the supplier’s name."));
    }
  }

  void cashIsCountedAsTheOrganisationChose() {
    Shop shop;
    QCOMPARE(awaitTask(shop.lists.cashCounting()), CashCounting::standard("GBP"));
    // Another organisation's row, inserted first. If it were picked up, blind closing would come
    // out true below.
    shop.rows.insert("organisation_settings", {{"id", "other"}, {"organisation_id", "o2"}, {"blind_closing", 1}});
    shop.rows.insert(
        "organisation_settings",
        {{"id", "own"}, {"organisation_id", "o1"}, {"blind_closing", 0}, {"cash_denominations", R"([2000, 500])"}});
    // `blind_closing` 0 gives false, and the denominations are parsed from JSON text into a list,
    // in the order stored.
    QCOMPARE(awaitTask(shop.lists.cashCounting()), (CashCounting{false, {2000, 500}}));
  }

  void tillSettingsJoinTheShopsRowToTheOrganisations() {
    Shop shop;
    QCOMPARE(awaitTask(shop.lists.tillSettings()), TillSettings::fromRow(std::nullopt));
    // On its own the organisation's row has no effect: the settings checked below are still the
    // defaults, though a fixed float is already stored.
    shop.rows.insert("organisation_settings", {{"id", "os"}, {"organisation_id", "o1"}, {"fixed_float_pence", 15000}});
    // Without a settings row of its own the shop gets the defaults, whatever other shops set.
    shop.rows.insert("site_settings", {{"id", "ss-other"}, {"site_id", "s2"}, {"take_vouchers", 1}});
    QCOMPARE(awaitTask(shop.lists.tillSettings()), TillSettings::fromRow(std::nullopt));
    shop.rows.insert("site_settings", {{"id", "ss"}, {"site_id", "s1"}, {"take_vouchers", 1}});
    const TillSettings settings = awaitTask(shop.lists.tillSettings());
    QVERIFY(settings != TillSettings::fromRow(std::nullopt));
    // The shop's row says nothing of a float. The 15000 comes from the organisation's row, which
    // counts now that the shop has a row to join it to.
    QCOMPARE(settings.fixedFloatPence, std::optional<std::int64_t>(15000));
  }
};

// No window is needed, but the watches, timers and awaited tasks do need the event loop that this
// main's `QCoreApplication` provides.
QTEST_GUILESS_MAIN(TestShiftLists)
#include "tst_shift_lists.moc"
