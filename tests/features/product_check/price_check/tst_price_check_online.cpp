// "Product check" of a code the shop lacks but the online catalogue knows,
// driven through the dialog on screen: the real resolver and cloud catalogue
// over the loopback backend, the real till database. The found item opens in
// the "Add product" card; staff complete it, someone who may add products
// approves, and the save adds it once (through the cloud, or on the till when
// the cloud is out of reach), journals the check and closes the dialog.
#include <QQuickItem>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>

#include "features/product_check/presentation/online_add/price_check_online_product.h"
#include "features/product_check/presentation/price_check/product_cards.h"
#include "features/product_check/presentation/price_check/price_check_dialog.h"
#include "features/product_check/product_check_fixture.h"
#include "features/sale/data/online_price_check.h"
#include "support/fake_price_check_service.h"
#include "support/qml_harness.h"

namespace {

QQuickItem* visibleItem(QmlHarness& harness, const QString& name) {
  for (QQuickItem* item : harness.findAll(name)) {
    if (item->isVisible()) return item;
  }
  return nullptr;
}

QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = visibleItem(harness, name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The controller of the open price check, or nullptr once it closed.
PriceCheckDialogController* openCheck(QmlHarness& harness) {
  for (QQuickItem* item : harness.window()->contentItem()->childItems()) {
    auto* controller = qobject_cast<PriceCheckDialogController*>(item->property("controller").value<QObject*>());
    if (controller && !controller->isClosed()) return controller;
  }
  return nullptr;
}

bool acts(QmlHarness& harness, const QString& name) {
  QQuickItem* item = visibleItem(harness, name);
  return item && item->property("acts").toBool();
}

// The till around the dialog: it journals the checks it is told and asks
// the real resolver.
struct OnlineTill final : PriceCheckJournal, PriceCheckResolver, PriceCheckAdding {
  explicit OnlineTill(Fixture& fixture) : f(fixture) {}

  Fixture& f;
  QStringList journalled;

  QCoro::Task<> logPriceCheck(Product product, QString actorId) override {
    journalled << product.id + QStringLiteral(" by ") + actorId;
    co_return;
  }
  AnswerStream<FillIn> resolve(QString code) override { return f.resolver->resolve(std::move(code), true); }
  // Adding by hand is not what these tests do.
  QCoro::Task<std::optional<QString>> approveQuickAdd() override { co_return std::nullopt; }
  QCoro::Task<std::optional<Product>> quickAdd(QString, QString) override { co_return std::nullopt; }
};

// The till around the card: who is signed in, who approves adding a
// product, and what it was told.
struct CardTill final : ProductEditTill {
  OnlinePriceCheck onlineCheck{nullptr, true};
  HeldApproval<StaffMember> quickAdd{person("m1", "Jo Manager")};
  QStringList toasts;

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return person("u1", "Sam Carter"); }
  QCoro::Task<std::optional<StaffMember>> approveEditProduct() override { co_return std::nullopt; }
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override { return quickAdd.ask(); }
  void toast(QString message, ToastKind) override { toasts << message; }
  void productSaved(const Product&, bool) override {}
  void editableChanged(const QString&) override {}
};

struct Scene {
  Scene() {
    over = screenOf(harness);
    PriceCheckRequest request;
    request.actorId = QStringLiteral("u1");
    PriceCheckServices services{.catalogue = f.tillDb.catalogue,
                                .journal = till,
                                .resolver = till,
                                .adding = till,
                                .cards = cards};
    showing = std::make_unique<QCoro::Task<>>(showPriceCheck(over, std::move(request), services));
    harness.settle();
  }
  // A dialog a test leaves open is closed with the scene, and goes with its
  // card before the scene's services do: a check or a watch still under way
  // must not answer into them. The dialog is deleted only once its opener
  // has seen it close, which is a queued step, so wait for the opener first.
  ~Scene() {
    const QPointer<QObject> shownCard = card();
    if (PriceCheckDialogController* open = dialog()) open->close();
    if (showing && !QTest::qWaitFor([this] { return showing->isReady(); })) qFatal("the price check never closed");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (shownCard) qFatal("the card outlived its dialog");
  }

  static QQuickItem* screenOf(QmlHarness& harness) {
    if (!harness.load("import QtQuick\nItem { anchors.fill: parent }", {}, QSize(1440, 900))) return nullptr;
    return qobject_cast<QQuickItem*>(harness.root());
  }

  [[nodiscard]] PriceCheckDialogController* dialog() {
    return openCheck(harness);
  }
  [[nodiscard]] PriceCheckOnlineProduct* card() {
    PriceCheckDialogController* shown = dialog();
    return shown ? qobject_cast<PriceCheckOnlineProduct*>(shown->card()) : nullptr;
  }
  [[nodiscard]] bool closed() { return showing->isReady(); }

  // Scans the code into the search box and waits for the found card.
  bool scan(const QString& code = kCode) {
    QQuickItem* box = visibleItem(harness, QStringLiteral("price-check-input"));
    if (!box) return false;
    box->forceActiveFocus();
    harness.type(code);
    harness.key(Qt::Key_Return);
    harness.settle();
    if (!QTest::qWaitFor([this] { return card() != nullptr; })) return false;
    harness.settle();
    return true;
  }

  void tap(const QString& name) {
    QQuickItem* item = visibleItem(harness, name);
    QVERIFY2(item, qPrintable(name));
    harness.click(item);
    harness.settle();
  }

  Fixture f;
  OnlineTill till{f};
  CardTill cardTill;
  EditingPriceCheckCards cards{PriceCheckProductServices{.catalogue = f.tillDb.catalogue,
                                                         .shared = *f.shared,
                                                         .stock = f.stock,
                                                         .onlinePriceCheck = cardTill.onlineCheck,
                                                         .till = cardTill,
                                                         .lookups = f.lookups}};
  QmlHarness harness;
  QQuickItem* over = nullptr;
  std::unique_ptr<QCoro::Task<>> showing;
};

}  // namespace

class TestPriceCheckOnline : public QObject {
  Q_OBJECT
 private slots:
  void foundItemIsAddedThroughTheCloudOnceAndTheCheckJournalled() {
    Scene s;
    // The cloud's first add fails after it may have saved; by the retry the
    // code is one of the shop's products.
    lookUps(s.f, kFoundElsewhere, oursReply);
    auto adds = std::make_shared<int>(0);
    s.f.backend.on("POST", kProductPath).handle([adds](const FakeRequest&) {
      return (*adds)++ == 0 ? FakePriceCheckService::failure(500, "internal") : oursReply();
    });
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    QVERIFY(card);
    QCOMPARE(textOf(s.harness, "pf-title"), QStringLiteral("Add product"));
    QCOMPARE(textOf(s.harness, "pf-name"), QStringLiteral("Cola"));
    QCOMPARE(card->chip(), QStringLiteral("Online catalogue"));
    // The price starts empty: the online price is only offered.
    QCOMPARE(card->hint(), QStringLiteral("Enter the price"));
    QVERIFY(!acts(s.harness, "pf-save"));
    QCOMPARE(textOf(s.harness, "pf-online-line2"), QStringLiteral("£1.45"));

    card->setPrice(QStringLiteral("130"));
    card->setStock(QStringLiteral("12"));
    s.harness.settle();
    QVERIFY(acts(s.harness, "pf-save"));
    s.tap(QStringLiteral("pf-save"));
    QTRY_VERIFY(!card->saving());
    QVERIFY2(!card->error().isEmpty(), "the failed add is told on the error line");
    QVERIFY(!s.closed());
    QCOMPARE(s.cardTill.quickAdd.asked, 1);

    s.tap(QStringLiteral("pf-save"));
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.cardTill.quickAdd.asked, 1);  // approved once per card
    QCOMPARE(s.f.posts(), 1);
    OrderedJson body;
    for (const FakeRequest& request : s.f.backend.requestsTo(kProductPath)) {
      if (request.method == "POST") body = request.json();
    }
    QCOMPARE(body.value("actorId", ""), "m1");
    QCOMPARE(body.value("pricePence", 0), 130);
    QCOMPARE(s.f.quickAdds(), 1);
    QCOMPARE(s.f.stock.counts.size(), 1);
    QCOMPARE(s.f.stock.counts.first().counted, 12);
    QCOMPARE(s.till.journalled, QStringList{QStringLiteral("p9 by u1")});
  }

  // The code whose "Add product" form staff are filling in, scanned again
  // into the search box that keeps the keys: the same form comes back with
  // what they typed, and nothing is asked again.
  void aRepeatScanKeepsTheAddProductFormAsStaffLeftIt() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(QStringLiteral("130"));
    s.harness.settle();
    const qsizetype asked = s.f.backend.requestsTo(kProductPath).size();
    s.harness.type(kCode);
    s.harness.key(Qt::Key_Return);
    s.harness.settle();
    QCOMPARE(s.card(), card);
    QCOMPARE(s.dialog()->view(), QStringLiteral("found"));
    QTRY_COMPARE(textOf(s.harness, "pf-price"), QStringLiteral("1.30"));
    QCOMPARE(s.f.backend.requestsTo(kProductPath).size(), asked);
    QVERIFY(s.dialog()->readyForNext());

    // Another code is a new check; the form set aside goes.
    QPointer<PriceCheckOnlineProduct> aside(card);
    s.harness.type(QStringLiteral("5000000000017"));
    s.harness.key(Qt::Key_Return);
    s.harness.settle();
    QTRY_VERIFY(!aside);
  }

  void refusedApprovalSavesNothingAndKeepsTheCardOpen() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    s.cardTill.quickAdd.approves.reset();
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(QStringLiteral("130"));
    card->save();
    QTRY_VERIFY(!card->saving());
    QCOMPARE(s.cardTill.quickAdd.asked, 1);
    QCOMPARE(s.f.posts(), 0);
    QCOMPARE(card->error(), QString());
    QVERIFY(!s.closed());
  }

  void cloudOutOfReachAddsOnTheTillUnlessThePluWasTakenMeanwhile() {
    Scene s;
    lookUps(s.f, kFoundElsewhere, [] { return droppedReply(); });
    s.f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(QStringLiteral("130"));
    card->setPlu(QStringLiteral("123"));
    QCOMPARE(card->pluWarning(), QString());
    // Another till's product took the PLU after the box read the holders.
    s.f.tillDb.keepRows(
        parse("{'products':[{'id':'p5','name':'Tea cakes','plu_code':'123','department_id':'c2','active':1}]}"));

    card->save();
    QTRY_VERIFY(!card->saving());
    QCOMPARE(card->error(), QStringLiteral("Another product already has this product code"));
    QCOMPARE(s.f.productsWithCode(), 0);
    QVERIFY(!s.closed());

    // With another PLU the product is written on the till, journalled there once.
    card->setPlu(QStringLiteral("124"));
    card->save();
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.f.productsWithCode(), 1);
    QCOMPARE(s.f.quickAdds(), 1);
    QCOMPARE(s.till.journalled.size(), 1);
  }

  void alreadyOursWithAnotherPriceWarnsAndAddsNothing() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    s.f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud(false, 150)));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(QStringLiteral("130"));
    card->setStock(QStringLiteral("4"));
    card->save();
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.cardTill.toasts, QStringList{FoundProductSave::kCheckPrice});
    QCOMPARE(s.f.quickAdds(), 0);
    QVERIFY(s.f.stock.counts.isEmpty());
    QCOMPARE(s.till.journalled, QStringList{QStringLiteral("p9 by u1")});
  }

  void onlinePriceTakenAfterOneApprovalThatTheSaveKeeps() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    // The first add fails, so the one approval serves a taking and two saves.
    auto adds = std::make_shared<int>(0);
    s.f.backend.on("POST", kProductPath).handle([adds](const FakeRequest&) {
      return (*adds)++ == 0 ? FakePriceCheckService::failure(500, "internal")
                            : okReply(oursInTheCloud(true, 145));
    });
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    QCOMPARE(card->onlineBar()->buttonLabel, QStringLiteral("Use online price"));
    s.tap(QStringLiteral("pf-online-button"));
    QTRY_COMPARE(card->price(), std::optional<std::int64_t>(145));
    QCOMPARE(card->priceText(), QStringLiteral("1.45"));
    QCOMPARE(card->onlineBar()->buttonLabel, QStringLiteral("Applied"));
    QCOMPARE(s.cardTill.quickAdd.asked, 1);

    card->save();
    QTRY_VERIFY(!card->saving());
    QVERIFY(!s.closed());
    card->save();
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.cardTill.quickAdd.asked, 1);
    QVERIFY(s.cardTill.toasts.isEmpty());
    QStringList actors;
    for (const FakeRequest& request : s.f.backend.requestsTo(kProductPath)) {
      if (request.method == "POST") actors << QString::fromStdString(request.json().value("actorId", ""));
    }
    QCOMPARE(actors, (QStringList{"m1", "m1"}));
  }

  void checkAnswerFillsAnEmptyNameButNeverATypedOne() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    s.f.backend.on("GET", kOnlinePath).reply(200, envelopeOk(FakePriceCheckService::priced(149, 80, "Cola Classic")));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    QVERIFY(card->checksAvailable());
    card->setName(QString());
    card->check(QStringLiteral("online"));
    QTRY_COMPARE(card->nameText(), QStringLiteral("Cola Classic"));
    QCOMPARE(card->panelKind(), QStringLiteral("results"));
    QVERIFY(!card->onlineBar());  // the grid has the check's price now

    card->setName(QStringLiteral("House cola"));
    card->check(QStringLiteral("online"));
    QTRY_VERIFY(!card->checks().busy());
    QCOMPARE(card->nameText(), QStringLiteral("House cola"));
  }

  void soldByWeightForgetsTheCountAndOffersNoCheckNorOnlinePrice() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setStock(QStringLiteral("5"));
    QVERIFY(card->draft().stockMilli);
    QVERIFY(card->checksAvailable());
    QVERIFY(card->onlineBar());

    card->pickSoldBy(true);
    QCOMPARE(card->stockText(), QString());
    QVERIFY(!card->draft().stockMilli);
    QVERIFY(!card->checksAvailable());
    QVERIFY(!card->onlineBar());
    QCOMPARE(card->formView().priceLabel, QStringLiteral("Price per 100g"));
    card->setStock(QStringLiteral("0"));
    QVERIFY2(!card->draft().stockMilli, "a count of 0 records nothing");
  }

  // The form for a found product lays out compactly while the keyboard is
  // up, like our product's card; a form made while it is up starts so.
  void theFormIsCompactWhileTheKeyboardIsUp() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    s.dialog()->setKeyboardUp(true);
    QVERIFY(s.scan());
    QVERIFY(s.card()->form()->view().compact);
    s.dialog()->setKeyboardUp(false);
    QVERIFY(!s.card()->form()->view().compact);
  }

  void closeWithoutSavingChangesNothing() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(QStringLiteral("130"));
    card->setName(QStringLiteral("Cola zero"));
    s.tap(QStringLiteral("pf-close"));
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.f.posts(), 0);
    QCOMPARE(s.f.productsWithCode(), 0);
    QCOMPARE(s.f.quickAdds(), 0);
    QCOMPARE(s.cardTill.quickAdd.asked, 0);
    QVERIFY(s.till.journalled.isEmpty());
  }

  // Close waits while a save runs, so the check is journalled with what the
  // save gave; it is greyed then, not silently ignored.
  void closeWaitsForASaveUnderWay() {
    Scene s;
    lookUps(s.f, kFoundElsewhere, oursReply);
    s.f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return oursReply(); });
    s.cardTill.quickAdd.held = true;
    QVERIFY(s.scan());
    s.card()->setPrice(QStringLiteral("130"));
    s.harness.settle();
    QVERIFY(acts(s.harness, "pf-close"));
    s.tap(QStringLiteral("pf-save"));
    QTRY_COMPARE(s.cardTill.quickAdd.asked, 1);
    QVERIFY(s.card()->saving());
    QVERIFY(!acts(s.harness, "pf-close"));
    s.tap(QStringLiteral("pf-close"));
    QVERIFY(!s.closed());
    s.cardTill.quickAdd.gate.open();
    QTRY_VERIFY(s.closed());
    QCOMPARE(s.f.posts(), 1);
    QCOMPARE(s.till.journalled.size(), 1);
  }

  // What the card tells staff before it lets them save.
  void saveWaitsForACategoryAPriceAndAWholeBarcode_data() {
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("saves");
    const QString found = kCode;
    QTest::newRow("no category found") << false << "130" << found << "Choose a category first." << false;
    QTest::newRow("no price") << true << "" << found << "Enter the price" << false;
    QTest::newRow("a price of 0") << true << "0" << found << "Enter the price" << false;
    QTest::newRow("a barcode of 7 digits") << true << "130" << "5012345" << "" << false;
    QTest::newRow("complete") << true << "130" << found << "" << true;
  }
  void saveWaitsForACategoryAPriceAndAWholeBarcode() {
    QFETCH(bool, category);
    QFETCH(QString, price);
    QFETCH(QString, barcode);
    QFETCH(QString, hint);
    QFETCH(bool, saves);
    Scene s;
    const OrderedJson found =
        category ? kFoundElsewhere : json("{'found':false,'catalogue':'online','item':{'name':'Cola'}}");
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(found));
    QVERIFY(s.scan());
    PriceCheckOnlineProduct* card = s.card();
    card->setPrice(price);
    card->setBarcode(barcode);
    QCOMPARE(card->hint(), hint);
    QCOMPARE(card->canSave(), saves);
  }

  void cardIsDrawnWhole() {
    Scene s;
    s.f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    QVERIFY(s.scan());
    s.card()->setPrice(QStringLiteral("130"));
    s.card()->setPlu(QStringLiteral("42"));
    s.harness.settle();
    QVERIFY(visibleItem(s.harness, QStringLiteral("price-check-online-product")));
    s.harness.saveScreen(QStringLiteral("price-check-online-card"));
  }
};

QTEST_MAIN(TestPriceCheckOnline)
#include "tst_price_check_online.moc"
