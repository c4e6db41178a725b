// The product check of a barcode the shop lacks, end to end: the real
// resolver and cloud catalogue over the loopback backend, the real till
// database, on fake time. A code found online is added through the cloud and
// sold with its pack quantity; one the community knows is filled from it; a
// code nobody knows, or a cloud out of reach, is added on the till; a cut or
// failed answer never makes the product twice; in-store codes never go
// online; the shop's own product found while an approval covers the check is
// sold by Save; newer answers keep what staff chose; and scans go on to the
// sale behind the check.
#include <QTest>

#include <qcoro/qcorosignal.h>

#include "core/db/local/found_items.h"
#include "core/db/local/scan_misses.h"
#include "core/db/local/scan_stats.h"
#include "core/till/till_store.h"
#include "features/product_check/presentation/product_check_dialog.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_db_fixture.h"

using namespace std::chrono_literals;

namespace {

const QString kCode = QStringLiteral("5012345678900");
const QString kProductPath = QStringLiteral("/tills/me/price-check/5012345678900/product");
const QString kCommunityPath = QStringLiteral("/tills/me/price-check/5012345678900/community");
const QString kOnlinePath = QStringLiteral("/tills/me/price-check/5012345678900");

OrderedJson json(const char* text) {
  QByteArray quoted(text);
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

const OrderedJson kFoundElsewhere = json(
    "{'found':false,'catalogue':'online','suggestedPence':130,'online':{'rrpPence':145,'confidence':90},"
    "'item':{'name':'Cola','categoryId':'c1','vatRate':20}}");

// The cloud's answer when the shop's catalogue holds the code (or the add put it there).
OrderedJson oursInTheCloud(bool added = true, int pricePence = 130) {
  OrderedJson answer = json(
      "{'found':true,'packQty':6,'product':{'id':'p9','name':'Cola','departmentId':'c1'},"
      "'rows':{'products':[{'id':'p9','name':'Cola','department_id':'c1','barcode':'5012345678900','active':1}]}}");
  answer["added"] = added;
  answer["product"]["pricePence"] = pricePence;
  return answer;
}

StaffMember person(const char* id, const char* name) {
  StaffMember member;
  member.id = QString::fromUtf8(id);
  member.name = QString::fromUtf8(name);
  return member;
}

// Opens when the test lets a held approval answer.
class Gate : public QObject {
  Q_OBJECT
 signals:
  void opened();
};

class Host final : public ProductCheckHost {
 public:
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return cashier; }
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override {
    ++asked;
    if (held) co_await qCoro(&gate, &Gate::opened);
    co_return approves;
  }
  [[nodiscard]] bool covered() const override { return cover; }
  void scanBehind(QString code) override { scans << code; }
  void outcomeShown() override { ++shown; }
  void toast(QString message, ToastKind) override { toasts << message; }

  std::optional<StaffMember> cashier = person("u1", "Sam Carter");
  // Who the quick-add question answers with: the cashier may add products.
  std::optional<StaffMember> approves = cashier;
  bool held = false;
  Gate gate;
  bool cover = false;
  int asked = 0;
  int shown = 0;
  QStringList scans;
  QStringList toasts;
};

class CountedStock final : public StockRepository {
 public:
  QCoro::Task<WastageRecord> recordWastage(std::optional<QString>, QList<WastageLine>, QString) override {
    co_return WastageRecord{};
  }
  QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) override {
    counts << lines;
    countedBy = staffId;
    co_return;
  }
  QList<CountLine> counts;
  QString countedBy;
};

struct Fixture : CloudCatalogueFixture {
  Fixture() {
    resetShopTimeForTests();
    tillDb.keepRows(
        parse("{'departments':["
              "{'id':'d1','name':'Drinks','active':1},"
              "{'id':'c1','name':'Soft drinks','parent_id':'d1','vat_rate':20,'active':1},"
              "{'id':'c2','name':'Snacks','parent_id':'d1','vat_rate':20,'active':1}]}"));
    shared = std::make_shared<ApiSharedCatalogueRepository>(api, rowKeeperOver(tillDb.db),
                                                            std::make_shared<LocalSharedCatalogue>(tillDb.db), till);
    container.overrideWithValue<SharedCatalogueRepository>(sharedCatalogueRepositoryProvider, shared);
    container.overrideWithValue(foundItemsProvider, std::make_shared<FoundItems>(tillDb.db));
    container.overrideWithValue(scanMissesProvider, std::make_shared<ScanMisses>(tillDb.db));
    container.overrideWithValue(scanStatsProvider, std::make_shared<ScanStats>(tillDb.db));
    resolver = container.read(notFoundResolverProvider);
    lookups = container.read(productLookupsProvider);
  }
  ~Fixture() {
    dialog.reset();
    resetShopTimeForTests();
  }

  // Opens the check for the code; the shop's categories arrive with its first look-up.
  ProductCheckDialogState& open(const QString& code = kCode) {
    dialog = std::make_unique<ProductCheckDialogState>(
        code, ProductCheckServices{tillDb.catalogue, *shared, *resolver, stock, host, *lookups, true});
    auto starting = dialog->start();
    return *dialog;
  }

  [[nodiscard]] qint64 productsWithCode(const QString& code = kCode) const {
    return tillDb.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE barcode = ?"), {code});
  }
  [[nodiscard]] qint64 quickAdds() const {
    return tillDb.count(QStringLiteral("SELECT COUNT(*) FROM till_transactions WHERE kind = 'quick_add'"));
  }
  [[nodiscard]] qsizetype posts() const {
    qsizetype n = 0;
    for (const FakeRequest& request : backend.requestsTo(kProductPath)) n += request.method == "POST" ? 1 : 0;
    return n;
  }

  ReportedErrors reports;
  ProviderContainer container;
  std::shared_ptr<SharedCatalogueRepository> shared;
  std::shared_ptr<NotFoundResolver> resolver;
  std::shared_ptr<ProductLookups> lookups;
  Host host;
  CountedStock stock;
  std::unique_ptr<ProductCheckDialogState> dialog;
};

FakeReply okReply(const OrderedJson& data) {
  return FakeReply{200, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(envelopeOk(data).dump())};
}

// A GET route that answers `first`, then `later` for every further look-up.
void lookUps(Fixture& f, OrderedJson first, std::function<FakeReply()> later) {
  auto calls = std::make_shared<int>(0);
  f.backend.on("GET", kProductPath).handle([=](const FakeRequest&) {
    return (*calls)++ == 0 ? okReply(first) : later();
  });
}

// The cloud holds the product by the time the check asks again.
FakeReply oursReply() { return okReply(oursInTheCloud()); }

}  // namespace

class TestProductCheckDialog : public QObject {
  Q_OBJECT
 private slots:
  void codeFoundOnlineIsAddedThroughTheCloudAndSoldWithItsPack() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QVERIFY(check.waiting());
    QCOMPARE(check.chip(), QStringLiteral("Checking…"));
    QVERIFY(!check.canSave());

    QTRY_VERIFY(check.answered());
    QVERIFY(check.fromOnline());
    QCOMPARE(check.nameText(), QStringLiteral("Cola"));
    QCOMPARE(check.priceText(), QStringLiteral("1.30"));
    QCOMPARE(check.chip(), QStringLiteral("Online catalogue"));
    QCOMPARE(f.host.shown, 1);
    QVERIFY(check.canSave());

    check.setStockText(QStringLiteral("12"));
    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(check.result()->packQty, 6);
    QCOMPARE(f.posts(), 1);
    const OrderedJson body = f.backend.requestsTo(kProductPath).last().json();
    QCOMPARE(body.value("actorId", ""), "u1");
    QCOMPARE(body.value("pricePence", 0), 130);
    QCOMPARE(f.quickAdds(), 1);
    QCOMPARE(f.stock.counts.size(), 1);
    QCOMPARE(f.stock.counts.first().counted, 12);
    QVERIFY(f.host.toasts.isEmpty());
  }

  void onlinePriceBarOffersTheOnlinePrice() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    QVariantMap bar = check.onlineBar();
    QCOMPARE(bar.value("line1").toString(), QStringLiteral("Online selling price"));
    QCOMPARE(bar.value("line2").toString(), QStringLiteral("£1.45"));
    QCOMPARE(bar.value("button").toString(), QStringLiteral("Use online price"));

    check.useOnlinePrice();
    QTRY_COMPARE(check.priceText(), QStringLiteral("1.45"));
    QCOMPARE(f.host.asked, 1);
    QCOMPARE(check.onlineBar().value("button").toString(), QStringLiteral("Applied"));
    QVERIFY(!check.onlineBar().value("buttonEnabled").toBool());

    check.pickSoldBy(true);  // weighed goods have no price per item online
    QVERIFY(check.onlineBar().isEmpty());
  }

  void codeOnlyTheCommunityKnowsIsFilledFromIt() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath)
        .reply(200, envelopeOk(json("{'rrpPence':99,'confidence':60,'details':{'name':'Crisps',"
                                    "'categoryName':'snacks','vatRate':20}}")));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud(true, 99)));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    QCOMPARE(check.chip(), QStringLiteral("Community catalogue"));
    QCOMPARE(check.nameText(), QStringLiteral("Crisps"));
    QCOMPARE(check.priceText(), QStringLiteral("0.99"));
    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(f.posts(), 1);
  }

  void codeNobodyKnowsIsAddedOnTheTill() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    ProductCheckDialogState& check = f.open();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    QCOMPARE(check.chip(), QStringLiteral("Not found online"));
    QCOMPARE(check.hint(), QStringLiteral("Enter the name"));
    check.setNameText(QStringLiteral("Lemonade"));
    QCOMPARE(check.hint(), QStringLiteral("Choose a category"));
    check.keep(ProductEdit{.departmentId = QStringLiteral("c1")});
    QCOMPARE(check.hint(), QStringLiteral("Enter the price"));
    check.setPriceText(QStringLiteral("1.10"));
    QVERIFY(check.canSave());

    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->packQty, 1);
    QCOMPARE(check.result()->product.name, QStringLiteral("Lemonade"));
    QCOMPARE(f.productsWithCode(), 1);
    QCOMPARE(f.posts(), 0);
    QCOMPARE(f.quickAdds(), 1);  // the till's own add journals it
    QCOMPARE(f.host.asked, 1);
  }

  void cloudOutOfReachAddsOnTheTill() {
    Fixture f;
    lookUps(f, kFoundElsewhere, [] { return droppedReply(); });
    f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();
    QTRY_VERIFY_WITH_TIMEOUT(check.finished(), 10000);
    QCOMPARE(check.result()->packQty, 1);
    QCOMPARE(check.result()->product.name, QStringLiteral("Cola"));
    QCOMPARE(f.productsWithCode(), 1);
    QCOMPARE(f.quickAdds(), 1);
    QVERIFY(check.prompt().isEmpty());
  }

  void cutAnswerOfASavedAddSellsTheCloudsProduct() {
    Fixture f;
    lookUps(f, kFoundElsewhere, oursReply);
    f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();
    QTRY_VERIFY_WITH_TIMEOUT(check.finished(), 10000);
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(check.result()->packQty, 6);
    QCOMPARE(f.productsWithCode(), 1);  // the cloud's, kept on the till; none added here
    QCOMPARE(f.quickAdds(), 1);
  }

  void retriedSaveAfterAServerErrorMakesOneProduct() {
    Fixture f;
    lookUps(f, kFoundElsewhere, oursReply);
    f.backend.on("POST", kProductPath)
        .reply(502, envelopeError(QStringLiteral("bad_gateway"), QStringLiteral("The catalogue is busy")));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();
    QTRY_VERIFY(!check.prompt().isEmpty());
    QVERIFY(!check.saving());
    QVERIFY(!check.finished());
    QCOMPARE(f.productsWithCode(), 0);

    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(f.posts(), 1);
    QCOMPARE(f.productsWithCode(), 1);
  }

  void productAlreadyInTheShopAtAnotherPriceIsSoldWithAWarning() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud(false, 150)));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.setStockText(QStringLiteral("4"));
    check.setPriceText(QStringLiteral("1.20"));
    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(f.host.toasts, QStringList{ProductCheckDialogState::kCheckPrice});
    QCOMPARE(f.quickAdds(), 0);
    QVERIFY(f.stock.counts.isEmpty());
  }

  void inStoreCodeIsAnsweredOnTheTillAlone() {
    Fixture f;
    ProductCheckDialogState& check = f.open(QStringLiteral("0212345678901"));
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    QCOMPARE(check.chip(), QString());
    QVERIFY(f.backend.requests().isEmpty());
  }

  void addingNeedsSomeoneWhoMayAddProducts_data() {
    QTest::addColumn<bool>("approved");
    QTest::newRow("a manager approves") << true;
    QTest::newRow("refused") << false;
  }
  void addingNeedsSomeoneWhoMayAddProducts() {
    QFETCH(bool, approved);
    Fixture f;
    f.host.approves = approved ? std::optional(person("m1", "Alex Manager")) : std::nullopt;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();  // nothing changed: found details taken as they are
    QCOMPARE(f.host.asked, 1);
    if (approved) {
      QTRY_VERIFY(check.finished());
      QCOMPARE(f.backend.requestsTo(kProductPath).last().json().value("actorId", ""), "m1");
      QCOMPARE(check.approver()->id, QStringLiteral("m1"));
    } else {
      QTest::qWait(0);
      QVERIFY(!check.finished());
      QVERIFY(!check.saving());
      QCOMPARE(f.posts(), 0);
    }
  }

  void pluTakenMeanwhileIsRefusedOnTheTill() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    ProductCheckDialogState& check = f.open();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    check.setNameText(QStringLiteral("Lemonade"));
    check.keep(ProductEdit{.departmentId = QStringLiteral("c1")});
    check.setPriceText(QStringLiteral("1.10"));
    check.setPluText(QStringLiteral("42"));
    QVERIFY(check.canSave());
    // Another till gave the same PLU, written its own way, to a product.
    f.tillDb.keepRows(parse("{'products':[{'id':'p2','name':'Apples','plu_code':'000042','active':1}]}"));

    check.save();
    QTRY_COMPARE(check.prompt(), ProductCheckDialogState::kPluTaken);
    QVERIFY(!check.finished());
    QCOMPARE(f.productsWithCode(), 0);
  }

  void shopsProductFoundUnderAnApprovalIsSoldBySave() {
    Fixture f;
    f.backend.on("GET", kProductPath).delay(1s).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    f.host.held = true;
    auto ensuring = check.ensure();
    QVERIFY(check.approving());
    f.host.cover = true;
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    f.clock.advance(1s);
    QTRY_VERIFY(check.ours().has_value());
    QVERIFY(!check.finished());
    QCOMPARE(check.chip(), QStringLiteral("Already in your products"));

    emit f.host.gate.opened();
    f.host.cover = false;
    QTRY_VERIFY(!check.approving());
    QVERIFY(check.canSave());
    check.save();
    QVERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(check.result()->packQty, 6);
  }

  void shopsProductFoundUncoveredClosesAtOnce() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->packQty, 6);
    QCOMPARE(f.host.shown, 1);
  }

  void newerAnswerKeepsStaffsChoices_data() {
    QTest::addColumn<bool>("priceTyped");
    QTest::addColumn<QString>("price");
    QTest::newRow("price typed stays") << true << "2.50";
    QTest::newRow("untyped price takes the suggestion") << false << "1.30";
  }
  void newerAnswerKeepsStaffsChoices() {
    QFETCH(bool, priceTyped);
    QFETCH(QString, price);
    Fixture f;
    // Details kept from an earlier scan, without a price: worth asking again.
    awaitTask(FoundItems(f.tillDb.db).put(kCode, json("{'name':'Cola','categoryId':'c1','vatRate':20}"), tillNow()));
    f.backend.on("GET", kProductPath).delay(1s).reply(200, envelopeOk(kFoundElsewhere));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    QVERIFY(!check.fromOnline());
    QCOMPARE(check.priceText(), QString());

    check.setNameText(QStringLiteral("Cola 330ml"));
    check.keep(ProductEdit{.departmentId = QStringLiteral("c2")});
    check.setPluText(QStringLiteral("77"));
    check.setStockText(QStringLiteral("3"));
    if (priceTyped) check.setPriceText(QStringLiteral("2.50"));

    QTRY_VERIFY(!f.backend.requests().isEmpty());
    f.clock.advance(1s);
    QTRY_VERIFY(check.fromOnline());
    QCOMPARE(check.nameText(), QStringLiteral("Cola 330ml"));
    QCOMPARE(check.draft()->shownName(), QStringLiteral("Cola 330ml"));
    QCOMPARE(check.draft()->category, std::optional<QString>("c2"));
    QCOMPARE(check.draft()->plu, std::optional<QString>("77"));
    QCOMPARE(check.draft()->stockMilli, std::optional<std::int64_t>(3000));
    QCOMPARE(check.priceText(), price);
  }

  void onlineCheckFillsTheFormAndTakingAsksApproval_data() {
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("price");
    QTest::newRow("approved") << true << "1.45";
    QTest::newRow("refused") << false << "";
  }
  void onlineCheckFillsTheFormAndTakingAsksApproval() {
    QFETCH(bool, approved);
    QFETCH(QString, price);
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    f.backend.on("GET", kOnlinePath)
        .reply(200, envelopeOk(json("{'rrpPence':145,'confidence':90,'level':'high',"
                                    "'details':{'name':'Cola','categoryName':'Soft Drinks','vatRate':20}}")));
    ProductCheckDialogState& check = f.open();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    QTRY_VERIFY(!check.departments().isEmpty());
    check.check(QStringLiteral("online"));
    QTRY_VERIFY(!check.checks().busy() && check.checks().answerOf(kOnlineSide));
    QCOMPARE(check.nameText(), QStringLiteral("Cola"));
    QCOMPARE(check.draft()->category, std::optional<QString>("c1"));
    QCOMPARE(check.chipTone(), QStringLiteral("good"));
    QVERIFY(!check.results().isEmpty());
    QCOMPARE(f.host.asked, 0);

    f.host.approves = approved ? f.host.cashier : std::nullopt;
    check.takeResult(kOnlineSide, QStringLiteral("price"));
    QTRY_COMPARE(f.host.asked, 1);
    QTRY_COMPARE(check.priceText(), price);
    QCOMPARE(check.priceTyped(), approved);
  }

  void checkThatFailsEverywhereSaysSo() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(500, envelopeError(QStringLiteral("internal"), QStringLiteral("Boom")));
    f.backend.on("GET", kOnlinePath).reply(500, envelopeError(QStringLiteral("internal"), QStringLiteral("Boom")));
    ProductCheckDialogState& check = f.open();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    check.check(QStringLiteral("both"));
    QTRY_COMPARE(check.prompt(), ProductCheckDialogState::kCantCheck);
  }

  void scansGoOnToTheSaleExceptTheCodeBeingChecked() {
    Fixture f;
    f.backend.on("GET", kProductPath).hang();
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    auto scan = [&](const QString& code) {
      for (const QChar c : code) QVERIFY(check.onKey(CheckKey{.character = QString(c)}));
      QVERIFY(check.onKey(CheckKey{.enter = true}));
      f.clock.advance(2s);
    };
    scan(kCode);
    QVERIFY(f.host.scans.isEmpty());
    scan(QStringLiteral("5000000000017"));
    QCOMPARE(f.host.scans, QStringList{"5000000000017"});
    // Keys typed into a text box, released keys and repeats are not the check's.
    QVERIFY(!check.onKey(CheckKey{.character = QStringLiteral("5"), .inTextBox = true}));
    QVERIFY(!check.onKey(CheckKey{.down = false, .character = QStringLiteral("5")}));
    QVERIFY(!check.onKey(CheckKey{.repeat = true, .character = QStringLiteral("5")}));
  }

  void codeEnteredInTheWaitingView() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'products':["
              "{'id':'p1','name':'Beans','barcode':'5000000000017','active':1,'price_pence':90},"
              "{'id':'p2','name':'Old crisps','barcode':'5000000000024','active':0}]}"));
    ProductCheckDialogState& check = f.open(QString());
    QVERIFY(!check.hasDraft());

    auto entering = check.barcodeEntered(QStringLiteral("12345"));
    QVERIFY(!check.hasDraft());
    QVERIFY(check.prompt().isEmpty());

    check.setCodeText(QStringLiteral("5000000000024"));
    awaitTask(check.barcodeEntered(QStringLiteral(" 5000000000024 ")));
    QCOMPARE(check.prompt(), QStringLiteral("Old crisps isn’t for sale right now. Ask a manager."));
    QCOMPARE(check.codeText(), QString());
    QVERIFY(!check.finished());

    awaitTask(check.barcodeEntered(QStringLiteral("5000000000017")));
    QVERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p1"));
    QCOMPARE(check.result()->packQty, 1);
  }
};

QTEST_GUILESS_MAIN(TestProductCheckDialog)
#include "tst_product_check_dialog.moc"
