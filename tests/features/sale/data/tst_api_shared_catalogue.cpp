// The price-check calls against the loopback backend, with the real till
// database keeping the rows that come with answers: the till's credential on
// every call and none sent without one; the product look-up's three answers;
// the online and community checks; the add and category requests and their
// refusals; each call's time limit on fake time; backend errors passed on;
// rows that cannot be kept never failing a call; only a barcode of 8 to 14
// digits ever put in a path, anything else answered unasked; and the demo
// catalogue.
#include <QTest>

#include "core/bounded_step.h"
#include "core/till/till_store.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/mock_shared_catalogue_repository.h"
#include "features/sale/domain/catalogue_exception.h"

using namespace std::chrono_literals;

// Lets a whole request be a column of test data, as in addSendsWhatStaffGave. The macro has to
// stand outside every namespace.
Q_DECLARE_METATYPE(PriceCheckAdd)

namespace {

// Thirteen digits, so it may be put in a path. The product row in kFoundAnswer carries the same
// barcode, which is how a kept product is found again by this code.
const QString kCode = QStringLiteral("5012345678900");
const QString kProductPath = QStringLiteral("/tills/me/price-check/5012345678900/product");

OrderedJson json(const char* text) {
  QByteArray quoted(text);
  // Every single quote becomes a double one, so the text cannot contain an apostrophe.
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

// JSON as text, for comparisons that show what differs.
QString text(const OrderedJson& value) { return QString::fromStdString(value.dump()); }

// A database context that fails every statement.
class BrokenSql final : public SqlContext {
 public:
  // The co_return after each throw makes the method a coroutine. The error is then raised when the
  // task is awaited and not by the call itself, so callers meet it where a failing database would
  // show it.
  QCoro::Task<SqlRows> getAll(QString, QVariantList) override {
    throw std::runtime_error("disk I/O error");
    co_return SqlRows{};
  }
  QCoro::Task<std::optional<SqlRow>> getOptional(QString, QVariantList) override {
    throw std::runtime_error("disk I/O error");
    co_return std::nullopt;
  }
  QCoro::Task<SqlRow> get(QString, QVariantList) override {
    throw std::runtime_error("disk I/O error");
    co_return SqlRow{};
  }
  QCoro::Task<ExecResult> execute(QString, QVariantList) override {
    throw std::runtime_error("disk I/O error");
    co_return ExecResult{};
  }
};

// The base class sets up the backend, the client and the till database first, so the repository
// can be built over them in the constructor's body. Without a keeper of its own, a test gets the
// one that writes to the real till database.
struct Fixture : CloudCatalogueFixture {
  explicit Fixture(bool enrolled = true, RowKeeper keeper = {}) : CloudCatalogueFixture(enrolled) {
    repository = std::make_unique<ApiSharedCatalogueRepository>(
        api, keeper ? keeper : rowKeeperOver(tillDb.db), std::make_shared<LocalSharedCatalogue>(tillDb.db), till);
  }

  [[nodiscard]] qint64 rowsIn(const QString& table, const QString& id) const {
    // Ids are unique, so this is 1 when the row was kept and 0 when it was not.
    return tillDb.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(table), {id});
  }

  // Collects the errors that are reported and not thrown, each with the place that reported it. It
  // is declared before the repository, so it is still there while the repository is being
  // destroyed.
  ReportedErrors reports;
  std::unique_ptr<ApiSharedCatalogueRepository> repository;
};

// Runs one of the calls with a fixed request, for the tests that go through all of them.
QCoro::Task<void> callNamed(SharedCatalogueRepository& repository, const QString& call) {
  // The name is read before the first wait, so a temporary string will do, but the repository must
  // live until the task ends. Answers are dropped; tests that need one call the method themselves.
  // A name that matches none of the others runs the category call.
  if (call == QLatin1String("lookUp")) {
    co_await repository.lookUpForPriceCheck(kCode);
  } else if (call == QLatin1String("online")) {
    co_await repository.checkPriceOnline(kCode);
  } else if (call == QLatin1String("community")) {
    co_await repository.checkCommunity(kCode);
  } else if (call == QLatin1String("add")) {
    // Code, staff member and price are all this request gives; the optional parts stay unset.
    PriceCheckAdd request;
    request.code = kCode;
    request.actorId = QStringLiteral("staff-1");
    request.pricePence = 145;
    co_await repository.addFromPriceCheck(request);
  } else {
    co_await repository.makeCategory(kCode, QStringLiteral("staff-1"), QStringLiteral("Soft drinks"),
                                     QStringLiteral("Drinks"));
  }
}

// Besides one good product row, the answer holds a table the till does not know and a table whose
// rows are not a list. The tests that find p9 stored therefore also show that such entries do not
// stop the good row from being kept.
const OrderedJson kFoundAnswer = json(
    "{'found':true,'added':true,'product':{'id':'p9','name':'Cola','departmentId':'d1','pricePence':145},"
    "'rows':{'products':[{'id':'p9','name':'Cola','department_id':'d1','barcode':'5012345678900','active':1}],"
    "'nonsense':[{'id':'x'}],'cash_sessions':'not a list'}}");

}  // namespace

// Each test that talks to the backend builds its own Fixture, so requests, rows and fake time do
// not carry over from one to the next.
class TestApiSharedCatalogue : public QObject {
  Q_OBJECT
 private slots:
  // The look-up and the add share one path and differ by method; the other three calls each have a
  // path of their own.
  void callsCarryTheTillsCredential_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("product look-up") << "lookUp" << QByteArray("GET") << kProductPath;
    QTest::newRow("online price") << "online" << QByteArray("GET") << "/tills/me/price-check/5012345678900";
    QTest::newRow("community") << "community" << QByteArray("GET") << "/tills/me/price-check/5012345678900/community";
    QTest::newRow("add") << "add" << QByteArray("POST") << kProductPath;
    QTest::newRow("category") << "category" << QByteArray("POST") << "/tills/me/price-check/5012345678900/category";
  }
  void callsCarryTheTillsCredential() {
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    Fixture f;
    // The category call needs a categoryId in its answer or it fails, so it gets its own; the
    // other four accept the product answer.
    f.backend.on(method, path)
        .reply(200, envelopeOk(call == QLatin1String("category") ? json("{'categoryId':'c1'}") : kFoundAnswer));
    awaitTask(callNamed(*f.repository, call));
    // One call makes one request: no second attempt and no extra call.
    QCOMPARE(f.backend.requests().size(), 1);
    QCOMPARE(f.backend.requests().first().method, method);
    // The header is the word Till, then the till's id and its credential joined by a colon.
    QCOMPARE(f.backend.requests().first().header("authorization"), std::optional<QByteArray>("Till till-1:s3cret"));
  }

  void callsWithoutCredentialAreRefusedUnsent_data() {
    QTest::addColumn<QString>("call");
    for (const char* call : {"lookUp", "online", "community", "add", "category"}) QTest::newRow(call) << call;
  }
  void callsWithoutCredentialAreRefusedUnsent() {
    QFETCH(QString, call);
    // Only the identity is left out; the fixture still holds a credential. Having no identity is
    // thus enough to stop a call.
    Fixture f(false);
    try {
      awaitTask(callNamed(*f.repository, call));
      QFAIL("an unenrolled till asked the backend");
    } catch (const CatalogueException& error) {
      QCOMPARE(error.message(), QStringLiteral("This till isn’t enrolled"));
    }
    // The exception alone would not prove it was raised in time; the empty list shows that nothing
    // was sent.
    QVERIFY(f.backend.requests().isEmpty());
  }

  void productOfTheShopIsKeptOnTheTill() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundAnswer));
    const std::optional<PriceCheckLookup> lookup = awaitTask(f.repository->lookUpForPriceCheck(kCode));
    QVERIFY(lookup && std::holds_alternative<OursInTheCloud>(*lookup));
    const auto& ours = std::get<OursInTheCloud>(*lookup);
    QCOMPARE(ours.product.id, QStringLiteral("p9"));
    // The answer gives no pack quantity, and the product then counts as a single item.
    QCOMPARE(ours.packQty, std::int64_t(1));
    // The row is there as soon as the call returns, because the look-up waits for it to be
    // written.
    QCOMPARE(f.rowsIn(QStringLiteral("products"), QStringLiteral("p9")), 1);
    // Sellable at once, before any sync.
    const std::optional<Product> sold = awaitTask(f.tillDb.catalogue.findByCode(kCode));
    // The row that was kept has a barcode and the active mark but no price, and findByCode still
    // finds it.
    QVERIFY(sold);
    QCOMPARE(sold->id, QStringLiteral("p9"));
  }

  // The answer names two catalogues, "wholesale" at the top and "own" within the item. The one at
  // the top wins.
  void productFoundElsewhereReadsTopLevelFacts() {
    Fixture f;
    f.backend.on("GET", kProductPath)
        .reply(200, envelopeOk(
                        json("{'found':false,'catalogue':'wholesale','suggestedPence':130,"
                             "'online':{'rrpPence':145,'confidence':70,'level':'high'},"
                             "'item':{'name':'Cola','categoryId':'c1','catalogue':'own','vatRate':20,'soldBy':'each'},"
                             "'rows':{'products':[{'id':'p9','name':'Cola'}]}}")));
    const std::optional<PriceCheckLookup> lookup = awaitTask(f.repository->lookUpForPriceCheck(kCode));
    QVERIFY(lookup && std::holds_alternative<FoundOnline>(*lookup));
    const auto& found = std::get<FoundOnline>(*lookup);
    QCOMPARE(found.name, QStringLiteral("Cola"));
    QCOMPARE(found.catalogue, std::optional<QString>(QStringLiteral("wholesale")));
    QCOMPARE(found.suggestedPence, std::optional<std::int64_t>(130));
    QCOMPARE(found.online.rrpPence, std::optional<std::int64_t>(145));
    QCOMPARE(found.online.level, std::optional<PriceRating>(PriceRating::high));
    // The answer does carry a product row, but with "found" false it is not this shop's product
    // and must not be stored as one.
    QCOMPARE(f.rowsIn(QStringLiteral("products"), QStringLiteral("p9")), 0);
  }

  void itemKeepsItsOwnCatalogueWithoutATopLevelOne() {
    Fixture f;
    f.backend.on("GET", kProductPath)
        .reply(200, envelopeOk(json("{'found':false,'item':{'name':'Cola','catalogue':'own'}}")));
    // With no catalogue at the top, the item's own is used. The answer is taken apart without a
    // check, so an empty look-up or another kind of answer fails the test by exception.
    const auto found = std::get<FoundOnline>(*awaitTask(f.repository->lookUpForPriceCheck(kCode)));
    QCOMPARE(found.catalogue, std::optional<QString>(QStringLiteral("own")));
    // No "online" part gives an OnlinePrice with nothing filled in, and is no error.
    QCOMPARE(found.online, OnlinePrice{});
  }

  void lookUpThatKnowsNothingAnswersNone_data() {
    QTest::addColumn<QString>("data");
    QTest::newRow("not found, no item") << "{'found':false}";
    QTest::newRow("item not an object") << "{'found':false,'item':'Cola'}";
    QTest::newRow("no data") << "null";
    // "found" has to be a real JSON true. The text "true" does not count, and as there is no item
    // either, the answer is none.
    QTest::newRow("found as text") << "{'found':'true'}";
  }
  void lookUpThatKnowsNothingAnswersNone() {
    QFETCH(QString, data);
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json(data.toUtf8().constData())));
    // An answer that can be read but says nothing of use is no failure: the result is empty and
    // nothing is thrown.
    QVERIFY(!awaitTask(f.repository->lookUpForPriceCheck(kCode)));
  }

  void onlineAndCommunityChecksReadTheirAnswers() {
    Fixture f;
    f.backend.on("GET", "/tills/me/price-check/5012345678900")
        .reply(200, envelopeOk(json("{'rrpPence':145,'confidence':90,'lastSeen':'2025-03-01T10:00:00Z',"
                                    "'checkerName':'Price bot'}")));
    f.backend.on("GET", "/tills/me/price-check/5012345678900/community")
        .reply(200, envelopeOk(json("{'details':{'name':'Cola'},'source':'community'}")));
    const OnlinePrice online = awaitTask(f.repository->checkPriceOnline(kCode));
    QCOMPARE(online.rrpPence, std::optional<std::int64_t>(145));
    // The backend sends a moment, 2025-03-01T10:00:00Z, and the till keeps just its date.
    QCOMPARE(online.lastSeen, std::optional<QDate>(QDate(2025, 3, 1)));
    QCOMPARE(online.checkerName, std::optional<QString>(QStringLiteral("Price bot")));
    const OnlinePrice community = awaitTask(f.repository->checkCommunity(kCode));
    QVERIFY(community.details);
    QCOMPARE(community.details->name, QStringLiteral("Cola"));
  }

  // A department id that is a number fails the whole call with a type error. This differs from an
  // item of the wrong kind, which reads as nothing found.
  void answerOfTheWrongKindFailsTheCall() {
    Fixture f;
    f.backend.on("GET", kProductPath)
        .reply(200, envelopeOk(json("{'found':true,'product':{'id':'p9','name':'Cola','departmentId':7}}")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(f.repository->lookUpForPriceCheck(kCode)));
  }

  // The look-up and the online price get 5 seconds, the community check and the category 12. The
  // add has no row here because it follows another rule, tested below.
  void eachCallHasItsTimeLimit_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("limitMs");
    QTest::newRow("product look-up") << "lookUp" << QByteArray("GET") << kProductPath << 5000;
    QTest::newRow("online price") << "online" << QByteArray("GET") << "/tills/me/price-check/5012345678900" << 5000;
    QTest::newRow("community") << "community" << QByteArray("GET") << "/tills/me/price-check/5012345678900/community"
                               << 12000;
    QTest::newRow("category") << "category" << QByteArray("POST") << "/tills/me/price-check/5012345678900/category"
                              << 12000;
  }
  void eachCallHasItsTimeLimit() {
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, limitMs);
    Fixture f;
    // The backend takes the request and does not answer, so nothing but the passing of time can
    // end the call.
    f.backend.on(method, path).hang();
    QCoro::Task<void> task = callNamed(*f.repository, call);
    // The request travels over a real socket while the limit runs on the fake clock. Time is moved
    // on only after the request has arrived, so the call is known to be waiting for its answer.
    QTRY_COMPARE(f.backend.requests().size(), 1);
    // Stops one millisecond short, at 4999 for a limit of 5000, where the call must still be
    // waiting. The next millisecond ends it, so a limit that is too short or too long by one is
    // noticed.
    f.clock.advance(Millis(limitMs - 1));
    QVERIFY(!task.isReady());
    f.clock.advance(1ms);
    QVERIFY_THROWS_EXCEPTION(StepTimedOut, awaitTask(task));
  }

  // Adding is not cut off at a limit of its own: the till waits for the
  // request to end, so a slow add cannot land after the till moved on. The
  // client's own receive limit still ends a request that gets no answer.
  void anAddWaitsForItsRequestToEnd() {
    Fixture f;
    f.backend.on("POST", kProductPath).hang();
    QCoro::Task<void> task = callNamed(*f.repository, QStringLiteral("add"));
    QTRY_COMPARE(f.backend.requests().size(), 1);
    // One second past the limit for changes, and the add must still be waiting.
    f.clock.advance(SharedCatalogueRepository::kChangeLimit + 1s);
    QVERIFY(!task.isReady());
    // Moving on by the client's whole receive timeout is enough whatever part of it has passed
    // already. The error is the client's ApiException and not StepTimedOut, which shows which
    // limit ended the call.
    f.clock.advance(ApiClient::kReceiveTimeout);
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(task));
  }

  void backendErrorsPassUnchanged() {
    Fixture f;
    f.backend.on("GET", kProductPath)
        .reply(429, envelopeError(QStringLiteral("rate_limited"), QStringLiteral("Slow down")));
    try {
      awaitTask(f.repository->lookUpForPriceCheck(kCode));
      QFAIL("no error");
    } catch (const ApiException& error) {
      // The backend's own code and status come through as sent, so a caller can tell a rate limit
      // from other refusals.
      QCOMPARE(error.code(), QStringLiteral("rate_limited"));
      QCOMPARE(error.status(), std::optional<int>(429));
    }
  }

  void addSendsWhatStaffGave_data() {
    QTest::addColumn<PriceCheckAdd>("request");
    QTest::addColumn<QString>("body");
    // Only what is set is sent. With every optional part unset, the body is the staff member and
    // the price.
    PriceCheckAdd bare;
    bare.code = kCode;
    bare.actorId = QStringLiteral("staff-1");
    bare.pricePence = 145;
    QTest::newRow("price alone") << bare << "{'actorId':'staff-1','pricePence':145}";

    PriceCheckAdd full = bare;
    full.barcode = QStringLiteral("05012345678900");
    // False is a choice and not the same as unset: it is sent as "sold":"item", while the bare
    // request sends no "sold" at all.
    full.soldByWeight = false;
    full.categoryId = QStringLiteral("c1");
    // Read with the expected body, the three values are the born ban, whether the category's rule
    // is followed, and the least age.
    full.ageRule = AgeRule{true, false, 18};
    full.movePlu = true;
    full.name = QStringLiteral("Cola 500ml");
    full.pluCode = QStringLiteral("77");
    full.vat = VatChoice{false, 20, QStringLiteral("t20")};
    QTest::newRow("everything") << full
                                << "{'actorId':'staff-1','pricePence':145,'categoryId':'c1',"
                                   "'vat':{'followsCategory':false,'rate':20,'taxRateId':'t20'},"
                                   "'idCheck':{'followsCategory':false,'minAge':18,'bornBan':true},"
                                   "'name':'Cola 500ml','barcode':'05012345678900','sold':'item',"
                                   "'pluCode':'77','movePlu':true}";

    PriceCheckAdd weighed = bare;
    weighed.soldByWeight = true;
    // A born ban that is false is left out of the body, while an age that is not set is sent as
    // null.
    weighed.ageRule = AgeRule{false, true, std::nullopt};
    // A default VatChoice follows the category and sends its rate and tax rate id as null. That
    // differs from leaving `vat` unset, which sends no VAT part.
    weighed.vat = VatChoice{};
    weighed.movePlu = true;  // no PLU given, so nothing to move
    QTest::newRow("weighed, no born ban, no PLU")
        << weighed
        << "{'actorId':'staff-1','pricePence':145,'vat':{'followsCategory':true,'rate':null,'taxRateId':null},"
           "'idCheck':{'followsCategory':true,'minAge':null},'sold':'weight'}";

    PriceCheckAdd plu = bare;
    plu.pluCode = QStringLiteral("77");
    // With movePlu left at false the body has the PLU code alone, without a "movePlu" of false.
    QTest::newRow("PLU not to be moved") << plu << "{'actorId':'staff-1','pricePence':145,'pluCode':'77'}";
  }
  void addSendsWhatStaffGave() {
    QFETCH(PriceCheckAdd, request);
    QFETCH(QString, body);
    Fixture f;
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(kFoundAnswer));
    const AddedProduct added = awaitTask(f.repository->addFromPriceCheck(request));
    // The whole body is compared as text, so an extra key fails the test just as a wrong value
    // does, and a null is not taken for a key left out.
    QCOMPARE(text(f.backend.requests().first().json()), text(json(body.toUtf8().constData())));
    QVERIFY(added.added);
    QCOMPARE(added.product.id, QStringLiteral("p9"));
    // An add keeps the returned rows as the look-up does, so the product is on the till when the
    // call ends.
    QCOMPARE(f.rowsIn(QStringLiteral("products"), QStringLiteral("p9")), 1);
  }

  // The status is 200, yet "found" is false, so the add counts as refused and staff get a message
  // to try again.
  void addThatFindsNothingIsRefused() {
    Fixture f;
    f.backend.on("POST", kProductPath)
        .reply(200, envelopeOk(json("{'found':false,'rows':{'products':[{'id':'p9'}]}}")));
    try {
      awaitTask(callNamed(*f.repository, QStringLiteral("add")));
      QFAIL("no error");
    } catch (const CatalogueException& error) {
      QCOMPARE(error.message(), QStringLiteral("Couldn’t save that. Try again."));
    }
    // The row in a refused answer is not stored, or the till would hold a product that was not
    // added.
    QCOMPARE(f.rowsIn(QStringLiteral("products"), QStringLiteral("p9")), 0);
  }

  void categoryIsMadeAndItsRowsKept() {
    Fixture f;
    f.backend.on("POST", "/tills/me/price-check/5012345678900/category")
        .reply(200, envelopeOk(json("{'categoryId':'c7','rows':{'departments':[{'id':'c7','name':'Soft drinks'}]}}")));
    // The new category's name comes before the department it goes under. Both are plain strings,
    // so swapping them would still compile; the check of the body below is what notices it.
    const QString id = awaitTask(f.repository->makeCategory(kCode, QStringLiteral("staff-1"),
                                                            QStringLiteral("Soft drinks"), QStringLiteral("Drinks")));
    QCOMPARE(id, QStringLiteral("c7"));
    QCOMPARE(text(f.backend.requests().first().json()),
             text(json("{'actorId':'staff-1','department':'Drinks','category':'Soft drinks'}")));
    // The new category is stored in the departments table, under the id the call returned.
    QCOMPARE(f.rowsIn(QStringLiteral("departments"), QStringLiteral("c7")), 1);
  }

  void categoryAnswerWithoutIdIsRefused() {
    Fixture f;
    // Success is judged by the id and not by the status: without a categoryId there is nothing to
    // file a product under.
    f.backend.on("POST", "/tills/me/price-check/5012345678900/category").reply(200, envelopeOk(json("{'ok':true}")));
    try {
      awaitTask(callNamed(*f.repository, QStringLiteral("category")));
      QFAIL("no error");
    } catch (const CatalogueException& error) {
      QCOMPARE(error.message(), QStringLiteral("Couldn’t add that category. Try again."));
    }
  }

  void rowsThatCannotBeKeptNeverFailTheCall() {
    // Stands in for a locked database. The co_return makes the lambda a coroutine, so the error is
    // raised when the rows are being kept.
    Fixture f(true, [](OrderedJson) -> QCoro::Task<void> {
      throw std::runtime_error("database is locked");
      co_return;
    });
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundAnswer));
    f.backend.on("POST", "/tills/me/price-check/5012345678900/category")
        .reply(200, envelopeOk(json("{'categoryId':'c7','rows':{}}")));
    QVERIFY(awaitTask(f.repository->lookUpForPriceCheck(kCode)));
    QCOMPARE(awaitTask(f.repository->makeCategory(kCode, QStringLiteral("staff-1"), QStringLiteral("Soft drinks"),
                                                  QStringLiteral("Drinks"))),
             QStringLiteral("c7"));
    // Each call reports its failure once, in the order the calls were made, and still gives its
    // answer. The category's "rows" is an empty object and goes to the keeper all the same.
    QCOMPARE(f.reports.wheres,
             (QStringList{"keep a scanned product on this till", "keep a new category on this till"}));
  }

  void sharedCopyFailureIsReportedAndAnswersNone() {
    Fixture f;
    // Only the shared copy fails here. The repository is built by hand because the Fixture puts
    // the real till database behind its own.
    ApiSharedCatalogueRepository broken(f.api, {},
                                        std::make_shared<LocalSharedCatalogue>(std::make_shared<BrokenSql>()), f.till);
    QVERIFY(!awaitTask(broken.findShared(kCode)));
    // To the caller a failing database looks like an item that is not known, so the report is the
    // only sign of the fault.
    QCOMPARE(f.reports.wheres, QStringList{"look for a shared item on this till"});
  }

  void sharedCopyIsAskedOnTheTill() {
    Fixture f;
    // The item is written straight into the till's copy, and the empty request list at the end
    // shows that the answer came from there.
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','name':'Cola',"
              "'status':'verified'}]}"));
    const std::optional<SharedItem> item = awaitTask(f.repository->findShared(kCode));
    QVERIFY(item);
    QCOMPARE(item->name, QStringLiteral("Cola"));
    QVERIFY(f.backend.requests().isEmpty());
  }

  void onlyABarcodeOfDigitsReachesThePath_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("path");  // empty when the code is never sent
    // The lengths at both edges are covered: 8 and 14 digits are accepted, 7 and 15 are not.
    QTest::newRow("barcode") << kCode << kProductPath;
    QTest::newRow("8 digits") << "01234567"
                              << "/tills/me/price-check/01234567/product";
    QTest::newRow("14 digits") << "12345678901231"
                               << "/tills/me/price-check/12345678901231/product";
    QTest::newRow("7 digits") << "1234567"
                              << "";
    QTest::newRow("15 digits") << "123456789012345"
                               << "";
    QTest::newRow("slashes") << "../../staff"
                             << "";
    QTest::newRow("digits then a step up") << "50123456/../../x"
                                           << "";
    QTest::newRow("query and fragment") << "50123456?x=1#y"
                                        << "";
    QTest::newRow("encoded slash") << "5012%2F345678"
                                   << "";
    QTest::newRow("blank inside") << "5012 3456789"
                                  << "";
    // In many pattern languages "$" also matches just before a final line end, so a check written
    // that way would let this one through.
    QTest::newRow("line end") << "50123456789\n"
                              << "";
    QTest::newRow("letters") << "ABC12345678"
                             << "";
    // Eight Arabic-Indic digits, the right number of them. A test for digits in the Unicode sense
    // would accept them; only 0 to 9 may pass.
    QTest::newRow("digits of another script")
        << QStringLiteral("\u0665\u0660\u0661\u0662\u0663\u0664\u0665\u0666") << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("empty") << ""
                           << "";
  }
  void onlyABarcodeOfDigitsReachesThePath() {
    QFETCH(QString, code);
    QFETCH(QString, path);
    // The path is built without a repository or a backend, so the rule is tested by itself. A code
    // that is refused gives no path, which compares equal to the empty column.
    const std::optional<QString> built = priceCheckPath(code, QStringLiteral("/product"));
    QCOMPARE(built.value_or(QString()), path);
    if (!built) return;
    // It reaches the wire as built, not re-read as steps of the path.
    const QUrl url(QStringLiteral("http://127.0.0.1/api/v1") + *built);
    // Encoding must change nothing: a character that had to be escaped, or a step that was
    // resolved, would make the two differ.
    QCOMPARE(QString::fromLatin1(url.toEncoded()), QStringLiteral("http://127.0.0.1/api/v1") + path);
  }

  void codeThatCannotBeSentIsAnsweredUnasked_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("a step up") << "../../staff";
    QTest::newRow("a query") << "50123456?all=1";
    QTest::newRow("too short") << "1234567";
    QTest::newRow("empty") << "";
  }
  void codeThatCannotBeSentIsAnsweredUnasked() {
    QFETCH(QString, code);
    Fixture f;
    // The three questions answer as if nothing were known, so a mistyped code does not look like a
    // fault to staff.
    QVERIFY(!awaitTask(f.repository->lookUpForPriceCheck(code)));
    QCOMPARE(awaitTask(f.repository->checkPriceOnline(code)), OnlinePrice{});
    QCOMPARE(awaitTask(f.repository->checkCommunity(code)), OnlinePrice{});
    PriceCheckAdd request;
    request.code = code;
    // The two changes throw instead, because an empty answer could be taken for a saved product or
    // category.
    QVERIFY_THROWS_EXCEPTION(CatalogueException, awaitTask(f.repository->addFromPriceCheck(request)));
    QVERIFY_THROWS_EXCEPTION(CatalogueException,
                             awaitTask(f.repository->makeCategory(code, QStringLiteral("staff-1"),
                                                                  QStringLiteral("Snacks"), QStringLiteral("Food"))));
    // Checked after all five calls, so a request from any one of them would show.
    QVERIFY(f.backend.requests().isEmpty());
  }

  void demoCatalogueKnowsOneOnlinePrice() {
    MockSharedCatalogueRepository demo;
    const OnlinePrice known = awaitTask(demo.checkPriceOnline(MockSharedCatalogueRepository::kKnownBarcode));
    QCOMPARE(known.level, std::optional<PriceRating>(PriceRating::high));
    QCOMPARE(known.confidence, std::optional<std::int64_t>(100));
    QVERIFY(known.lastSeen && known.reason && known.rrpPence);
    // Any other code gets an empty answer, and so does the known barcode when the community is
    // asked.
    QCOMPARE(awaitTask(demo.checkPriceOnline(kCode)), OnlinePrice{});
    QCOMPARE(awaitTask(demo.checkCommunity(MockSharedCatalogueRepository::kKnownBarcode)), OnlinePrice{});
    QVERIFY(!awaitTask(demo.findShared(MockSharedCatalogueRepository::kKnownBarcode)));
    QVERIFY(!awaitTask(demo.lookUpForPriceCheck(MockSharedCatalogueRepository::kKnownBarcode)));
    QVERIFY_THROWS_EXCEPTION(CatalogueException, awaitTask(callNamed(demo, QStringLiteral("add"))));
    // The demo makes the id from the category's name, so "Snacks" gives "made-Snacks", and it
    // keeps the request for a test to read.
    QCOMPARE(awaitTask(
                 demo.makeCategory(kCode, QStringLiteral("staff-1"), QStringLiteral("Snacks"), QStringLiteral("Food"))),
             QStringLiteral("made-Snacks"));
    QCOMPARE(demo.categoryRequests().size(), 1);
    QCOMPARE(demo.categoryRequests().first().departmentName, QStringLiteral("Food"));
  }
};

// No window or font is needed here, so a core application without a GUI is enough; it still
// supplies the event loop that the requests run on.
QTEST_GUILESS_MAIN(TestApiSharedCatalogue)
#include "tst_api_shared_catalogue.moc"
