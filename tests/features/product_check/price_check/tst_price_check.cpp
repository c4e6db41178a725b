// "Product check" driven as staff use it, over the demo shop's in-memory
// catalogue and an open sale that journals every check: scans and typed
// codes, PLUs and name searches, codes that are no product or that the shop
// lacks, the online ask and its answers, adding a product by hand, and
// answers that arrive too late to count. Time is fake, so the 250 ms typing
// pause is stepped over, never waited for.
#include <QQuickItem>
#include <QTest>

#include <deque>

#include <qcoro/qcorosignal.h>
#include <memory>
#include <stdexcept>

#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/presentation/online_add/price_check_online_product.h"
#include "features/product_check/presentation/price_check/product_cards.h"
#include "features/product_check/presentation/price_check/price_check_dialog.h"
#include "features/sale/data/mock_shared_catalogue_repository.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale_ops/sale_ops_fixture.h"
#include "features/stock/data/mock_stock_repository.h"
#include "support/test_gate.h"

using namespace std::chrono_literals;

namespace {

// The tests stock the first two under these barcodes as they need them. None stocks kUnknown, so
// looking it up leads to the online ask.
const QString kCola = QStringLiteral("5000112637922");
const QString kCrisps = QStringLiteral("5000328109876");
const QString kUnknown = QStringLiteral("5012345678900");

// The EAN-13 check digit of twelve digits.
QString withCheckDigit(const QString& twelve) {
  // Digits are weighted 1, 3, 1, 3 from the left. For 210055001234 the sum is 47, so the digit is
  // 3 and the code becomes 2100550012343. The outer % 10 turns 10 into 0 when the sum is already a
  // multiple of ten.
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += twelve.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
  return twelve + QString::number((10 - sum % 10) % 10);
}

// Every visible item of that name.
QQuickItem* visibleItem(QmlHarness& harness, const QString& name) {
  // Several items can share an object name, and hidden ones are passed over. The first visible one
  // is returned, or null when there is none, so callers check the result before using it.
  for (QQuickItem* item : harness.findAll(name)) {
    if (item->isVisible()) return item;
  }
  return nullptr;
}

// A catalogue that keeps back its answer about one code until told.
class HeldCatalogue final : public CatalogueRepository {
 public:
  // Keeps a reference, so the inner catalogue must outlive this one. Apart from findByCode every
  // call is passed straight through.
  explicit HeldCatalogue(CatalogueRepository& inner) : _inner(inner) {}

  QString heldCode;
  // Stays true once set, so later look-ups of the held code do not wait at the gate.
  bool released = false;
  TestGate gate;

  // Lets the held answer go.
  void release() {
    released = true;
    gate.open();
  }

  QCoro::Task<std::optional<Product>> findByCode(QString code) override {
    // The wait comes before the inner look-up, so a held call reads the catalogue as it is when
    // the gate opens. The code is taken by value and therefore survives the suspension.
    if (code == heldCode && !released) co_await gate.pass();
    const std::optional<Product> found = co_await _inner.findByCode(code);
    co_return found;
  }
  QCoro::Task<std::optional<QString>> notForSaleName(QString code) override { return _inner.notForSaleName(code); }
  QCoro::Task<std::optional<ScaleScan>> findScaleLabel(QString code) override { return _inner.findScaleLabel(code); }
  QCoro::Task<std::optional<ReducedScan>> findReduction(QString code) override { return _inner.findReduction(code); }
  QCoro::Task<std::int64_t> reductionLeftMilli(QString id) override { return _inner.reductionLeftMilli(id); }
  QCoro::Task<std::int64_t> packSize(QString code) override { return _inner.packSize(code); }
  QCoro::Task<std::optional<Product>> productById(QString id) override { return _inner.productById(id); }
  QCoro::Task<std::optional<Product>> departmentItem(QString id) override { return _inner.departmentItem(id); }
  QCoro::Task<QList<Product>> searchProducts(ProductQuery query, int limit, int offset = 0) override {
    return _inner.searchProducts(query, limit, offset);
  }
  std::unique_ptr<CatalogueWatch> watchDepartments(CatalogueListener<QList<Department>> onList,
                                                   CatalogueErrorListener onError = {}) override {
    return _inner.watchDepartments(std::move(onList), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                CatalogueErrorListener onError = {}) override {
    return _inner.watchTaxRates(std::move(onList), std::move(onError));
  }
  QCoro::Task<std::optional<QString>> taxRateIdByCode(QString code) override { return _inner.taxRateIdByCode(code); }
  std::unique_ptr<CatalogueWatch> watchProductChanges(std::function<void()> onChange,
                                                      CatalogueErrorListener onError = {}) override {
    return _inner.watchProductChanges(std::move(onChange), std::move(onError));
  }
  std::unique_ptr<CatalogueWatch> watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                  CatalogueErrorListener onError = {}) override {
    return _inner.watchPromotions(std::move(onList), std::move(onError));
  }
  QCoro::Task<std::optional<EditableProduct>> productForEdit(QString id) override { return _inner.productForEdit(id); }
  QCoro::Task<void> editProduct(ProductEdit edit, QString actorId, std::optional<QString> staffId) override {
    return _inner.editProduct(std::move(edit), std::move(actorId), std::move(staffId));
  }
  QCoro::Task<void> saveProduct(ProductDraft draft, QString actorId) override {
    return _inner.saveProduct(std::move(draft), std::move(actorId));
  }
  QCoro::Task<QList<PluHolder>> pluHolders() override { return _inner.pluHolders(); }
  QCoro::Task<void> rememberDayPrice(QString id, std::int64_t pence, QString by) override {
    return _inner.rememberDayPrice(std::move(id), pence, std::move(by));
  }
  QCoro::Task<void> logQuickAdd(QString id, QString actorId, std::optional<QString> staffId,
                                std::int64_t pence) override {
    return _inner.logQuickAdd(std::move(id), std::move(actorId), std::move(staffId), pence);
  }

 private:
  CatalogueRepository& _inner;
};

// The till around the dialog: the open sale journals, the resolver answers
// when the test says, and "Add product" answers what the test set.
// The till around our product's card: nobody approves an edit here.
struct NoEditTill final : ProductEditTill {
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return std::nullopt; }
  QCoro::Task<std::optional<StaffMember>> approveEditProduct() override { co_return std::nullopt; }
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override { co_return std::nullopt; }
  void toast(QString /*message*/, ToastKind /*kind*/) override {}
  void productSaved(const Product& /*product*/, bool /*priceChanged*/) override {}
  void editableChanged(const QString& /*productId*/) override {}
};

// Plays the journal, the resolver and the adding side of the dialog at once, so one object records
// what the dialog asked for and decides what it gets back. Member order matters: catalogue and
// stockCounts are built from till.world, and cards is built from the services declared above it.
struct PriceCheckTill final : PriceCheckJournal, PriceCheckResolver, PriceCheckAdding {
  SaleOpsTill till;
  HeldCatalogue catalogue{*till.world.catalogue};
  MockSharedCatalogueRepository shared;
  MockStockRepository stockCounts{till.world.shop};
  OnlinePriceCheck onlineCheck;
  NoEditTill editTill;
  EditingPriceCheckCards cards{PriceCheckProductServices{.catalogue = catalogue,
                                                         .shared = shared,
                                                         .stock = stockCounts,
                                                         .onlinePriceCheck = onlineCheck,
                                                         .till = editTill}};
  // Every code sent to the online ask, in order and with repeats, so trying again shows as a
  // second entry.
  QStringList asked;
  // One sink for each ask, oldest first. answer() uses the newest, while the test of a late online
  // answer reaches for the front one.
  std::deque<AnswerStream<FillIn>::Sink> sinks;
  // Approves as mgr unless a test resets its approves value, and counts how often it was asked.
  HeldApproval<QString> quickAddApproval{QStringLiteral("mgr")};
  // What quickAdd returns. Left empty, it plays staff closing quick add without saving.
  std::optional<Product> added;
  bool addFails = false;
  QStringList quickAdds;
  // Declared after the services the dialog works with, so it is destroyed before them.
  std::unique_ptr<QCoro::Task<>> showing;

  // Goes through the real sale notifier, so a check lands in the sale's journal, where checks()
  // finds it, and fails when the sale refuses it.
  QCoro::Task<> logPriceCheck(Product product, QString actorId) override {
    co_await till.sale.notifier.logPriceCheck(std::move(product), std::move(actorId));
  }
  // Hands the dialog the reading end and keeps the writing end, so the ask stays unanswered until
  // the test gives something. The move is spelled out because a structured binding is not moved
  // implicitly on return.
  AnswerStream<FillIn> resolve(QString code) override {
    asked << code;
    auto [stream, sink] = AnswerStream<FillIn>::open();
    sinks.push_back(sink);
    return std::move(stream);
  }
  QCoro::Task<std::optional<QString>> approveQuickAdd() override { return quickAddApproval.ask(); }
  QCoro::Task<std::optional<Product>> quickAdd(QString code, QString approverId) override {
    // Noted before the failure or the answer, so a failed quick add is recorded too, as
    // code/approver.
    quickAdds << code + QLatin1Char('/') + approverId;
    // Thrown inside a coroutine, so it reaches the dialog when it awaits the task.
    if (addFails) throw std::runtime_error("product store refused");
    co_return added;
  }

  // An empty barcode or PLU leaves that field as item() made it. The product is put into the
  // shop's catalogue, so the dialog can find it at once.
  Product stock(const QString& id, const QString& name, std::int64_t pence, const QString& barcode,
                const QString& plu = QString()) {
    Product product = item(id, pence);
    product.name = name;
    if (!barcode.isEmpty()) product.barcode = barcode;
    if (!plu.isEmpty()) product.pluCode = plu;
    return till.world.stock(product);
  }

  // Opens the dialog as ann unless the request names someone, which is why most journal lines
  // below end in "by ann". Settling lets the dialog come up before its controller is looked for.
  PriceCheckDialogController* open(PriceCheckRequest request = {}) {
    if (request.actorId.isEmpty()) request.actorId = QStringLiteral("ann");
    PriceCheckServices services{
        .catalogue = catalogue, .journal = *this, .resolver = *this, .adding = *this, .cards = cards};
    showing = std::make_unique<QCoro::Task<>>(showPriceCheck(till.screen(), std::move(request), services));
    till.harness.settle();
    return dialog();
  }
  // Looked up afresh on each call and null once the dialog has closed, which is how a test sees
  // that it is gone.
  [[nodiscard]] PriceCheckDialogController* dialog() {
    return dialogController<PriceCheckDialogController>(till.harness);
  }
  QmlHarness& ui() { return till.harness; }

  // Keys the text into the search box as a scanner or a keyboard does.
  void key(const QString& text, bool enter = false) {
    QQuickItem* box = visibleItem(ui(), QStringLiteral("price-check-input"));
    QVERIFY(box);
    box->forceActiveFocus();
    ui().type(text);
    if (enter) ui().key(Qt::Key_Return);
    ui().settle();
  }
  // Selects everything and deletes it with real keys, so the dialog sees an edit by staff and not
  // a property change.
  void clearBox() {
    QQuickItem* box = visibleItem(ui(), QStringLiteral("price-check-input"));
    QVERIFY(box);
    box->forceActiveFocus();
    ui().key(Qt::Key_A, Qt::ControlModifier);
    ui().key(Qt::Key_Backspace);
    ui().settle();
  }
  // Moves the fake clock by exactly the typing pause, then settles so that the search it starts
  // can finish.
  void pause() {
    till.clock.advance(PriceCheckDialogController::kTypingPause);
    ui().settle();
  }
  // Fails with the item's name when nothing visible has it, so a key that is not offered cannot be
  // tapped.
  void tap(const QString& name) {
    QQuickItem* item = visibleItem(ui(), name);
    QVERIFY2(item, qPrintable(name));
    ui().click(item);
    ui().settle();
  }
  bool shows(const QString& name) { return visibleItem(ui(), name) != nullptr; }

  // The products journalled as price checks, as "id by actor".
  QStringList checks() const {
    QStringList lines;
    for (const TillJournalEntry& entry : till.sale.journal()) {
      if (entry.event == TillJournalEvent::priceCheck)
        lines << entry.productId.value_or(QString()) + QStringLiteral(" by ") + entry.approvedBy.value_or(QString());
    }
    return lines;
  }
  // Answers the newest ask. With end false the stream stays open, so a second answer to the same
  // code can follow, as when a kept copy answers before the cloud.
  void answer(FillIn fillIn, bool end = true) {
    QVERIFY(!sinks.empty());
    sinks.back().give(std::move(fillIn));
    if (end) sinks.back().finish();
    ui().settle();
  }
  // Saves a picture of the screen for people to look at. Only a failed save fails the test; the
  // picture is compared with nothing.
  void look(const QString& name) {
    const QString path = ui().saveScreen(name);
    QVERIFY2(!path.isEmpty(), qPrintable(name));
  }
};

}  // namespace

class TestPriceCheck : public QObject {
  Q_OBJECT

 private slots:
  void aScannedProductOpensOnceAndTheSameScanOnlyReselects() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola, QStringLiteral("101"));
    PriceCheckDialogController* dialog = t.open();
    QVERIFY(dialog);
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    t.look(QStringLiteral("price_check_empty"));

    // Entered with Return, so it opens without the typing pause, and typingPending() must be false
    // afterwards.
    t.key(kCola, true);
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QVERIFY(t.shows(QStringLiteral("price-check-found-cola")));
    QCOMPARE(textOf(t.ui(), QStringLiteral("pf-price")), QStringLiteral("0.89"));
    QCOMPARE(t.checks(), QStringList{QStringLiteral("cola by ann")});
    QVERIFY(dialog->readyForNext());
    QVERIFY(!dialog->typingPending());
    t.look(QStringLiteral("price_check_found"));

    // The same code again: the text is selected for the next scan, nothing more.
    QQuickItem* box = visibleItem(t.ui(), QStringLiteral("price-check-input"));
    // Moving the cursor drops the selection left by the first scan, so the selected text checked
    // below must come from this second Return.
    box->setProperty("cursorPosition", 0);
    t.ui().key(Qt::Key_Return);
    t.ui().settle();
    QCOMPARE(t.checks().size(), 1);
    QCOMPARE(box->property("selectedText").toString(), kCola);
    // A product the till knows is answered from its own catalogue, with no online ask.
    QVERIFY(t.asked.isEmpty());

    // A scanner that sends the code twice in one burst looks it up once.
    t.key(kCola + kCola, true);
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("cola"));
    // The doubled text counts as a new scan, unlike the plain repeat above. It adds one entry, not
    // two, so the journal holds two in all.
    QCOMPARE(t.checks().size(), 2);

    t.tap(QStringLiteral("pf-close"));
    QVERIFY(!t.dialog());
  }

  // The card's barcode box is the dialog's one search box: the next scan
  // goes into it without a tap, replaces the selected code and opens the
  // next product, and a key that starts over keeps the focus in the box.
  void theCardsBarcodeBoxIsTheSearchBox() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    t.stock(QStringLiteral("crisps"), QStringLiteral("Ready salted"), 75, kCrisps);
    PriceCheckDialogController* dialog = t.open();
    t.key(kCola, true);
    QCOMPARE(dialog->view(), QStringLiteral("found"));

    QQuickItem* box = visibleItem(t.ui(), QStringLiteral("price-check-input"));
    QVERIFY(box);
    // findAll also returns hidden items, so this rules out a second search box kept out of sight
    // as well as a visible one.
    QCOMPARE(t.ui().findAll(QStringLiteral("price-check-input")).size(), 1);
    // Walks up the visual parents, because the box is moved between the dialog's frame and the
    // card's form and its place is what the test checks.
    const auto inForm = [&t](QQuickItem* item) {
      for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->objectName() == u"product-form") return true;
      }
      return false;
    };
    QVERIFY(inForm(box));
    // The form's own barcode box must stay hidden here, or the card would show two.
    QVERIFY(!t.shows(QStringLiteral("pf-barcode")));
    QVERIFY(box->hasActiveFocus());
    // The selection is what makes the next scan replace the old code instead of adding to it.
    QCOMPARE(box->property("selectedText").toString(), kCola);

    // A scan with no tap first: it lands in the card's box.
    t.ui().type(kCrisps);
    // The code was typed through ui(), not key(), which would force the focus and so hide a box
    // that had lost it.
    t.ui().key(Qt::Key_Return);
    t.ui().settle();
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("crisps"));
    QVERIFY(t.shows(QStringLiteral("price-check-found-crisps")));
    // The same item as before, moved into the new card. A box created anew would lose its focus
    // and text.
    QCOMPARE(visibleItem(t.ui(), QStringLiteral("price-check-input")), box);
    QVERIFY(inForm(box));
    QVERIFY(box->hasActiveFocus());

    // Typing starts a new search: the box goes back to the frame, focused.
    t.ui().type(QStringLiteral("ready"));
    t.ui().settle();
    // No pause was stepped over, so the first keys alone bring the search view back, before any
    // search has run.
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QVERIFY(!inForm(box));
    QVERIFY(box->isVisible());
    QVERIFY(box->hasActiveFocus());
    QCOMPARE(box->property("text").toString(), QStringLiteral("ready"));
    t.look(QStringLiteral("price_check_back_to_search"));
  }

  // While the on-screen keyboard is up the card lays out compactly, as the
  // dialog does; a card made meanwhile starts compact.
  void theCardsAreCompactWhileTheKeyboardIsUp() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    t.stock(QStringLiteral("crisps"), QStringLiteral("Ready salted"), 75, kCrisps);
    PriceCheckDialogController* dialog = t.open();
    t.key(kCola, true);
    // Asks the dialog for its card each time, since a new product brings a new one. It is also
    // false when there is no card.
    const auto compact = [dialog] {
      auto* card = qobject_cast<PriceCheckProduct*>(dialog->card());
      return card && card->form()->view().compact;
    };
    // Checked first because compact() is false without a card, and the next check would then pass
    // for the wrong reason.
    QVERIFY(dialog->card());
    QVERIFY(!compact());
    dialog->setKeyboardUp(true);
    QVERIFY(compact());
    // This card is made while the keyboard is up, so it has to take the compact state from the
    // dialog when it is created.
    t.key(kCrisps, true);
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("crisps"));
    QVERIFY(compact());
    dialog->setKeyboardUp(false);
    QVERIFY(!compact());
  }

  void aCodeTypedByHandOpensAfterThePause() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    PriceCheckDialogController* dialog = t.open();
    t.key(kCola);
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QVERIFY(t.checks().isEmpty());
    // One millisecond short of the pause nothing may be journalled; the next step makes 249 + 1 =
    // 250 and starts the look-up.
    t.till.clock.advance(249ms);
    QVERIFY(t.checks().isEmpty());
    t.till.clock.advance(1ms);
    t.ui().settle();
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(t.checks(), QStringList{QStringLiteral("cola by ann")});
    // Enter on the same text only reselects it.
    t.ui().key(Qt::Key_Return);
    t.ui().settle();
    QCOMPARE(t.checks().size(), 1);
  }

  void aTwoDigitPluShowsOneRowToTap() {
    PriceCheckTill t;
    t.stock(QStringLiteral("banana"), QStringLiteral("Bananas loose"), 25, QString(), QStringLiteral("12"));
    PriceCheckDialogController* dialog = t.open();
    t.key(QStringLiteral("12"));
    // A short PLU typed by hand is listed but not opened, since it may be the start of a longer
    // one. The journal stays empty until the row is tapped.
    t.pause();
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QCOMPARE(dialog->matchList().size(), 1);
    QVERIFY(t.checks().isEmpty());
    t.tap(QStringLiteral("price-check-match-banana"));
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(t.checks(), QStringList{QStringLiteral("banana by ann")});
  }

  void aNameSearchListsAtMostThirtyAndEnterKeepsThem() {
    PriceCheckTill t;
    // Five more than the list may hold. The numbers are padded to two digits, and the first
    // product costs 0, so the row for "Cola can 00" at the top must read "Open price" where the
    // others show a price.
    for (int i = 0; i < 35; ++i) {
      t.stock(QStringLiteral("cola-%1").arg(i), QStringLiteral("Cola can %1").arg(i, 2, 10, QLatin1Char('0')),
              i == 0 ? 0 : 50 + i, QString());
    }
    PriceCheckDialogController* dialog = t.open();
    t.key(QStringLiteral("cola"));
    // Without the pause no search has run yet, so the list is still empty.
    QVERIFY(dialog->matchList().isEmpty());
    t.pause();
    QCOMPARE(dialog->matchList().size(), PriceCheckDialogController::kMostMatches);
    QCOMPARE(dialog->matches().first().toMap().value(QStringLiteral("price")).toString(), QStringLiteral("Open price"));
    t.look(QStringLiteral("price_check_matches"));

    // Return on a name is not a choice of product: the rows stay as they are, nothing opens and
    // nothing is journalled.
    t.ui().key(Qt::Key_Return);
    t.ui().settle();
    QCOMPARE(dialog->matchList().size(), PriceCheckDialogController::kMostMatches);
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QVERIFY(t.checks().isEmpty());

    // Typing on keeps the old rows until the new search answers.
    t.key(QStringLiteral(" 3"));
    QCOMPARE(dialog->matchList().size(), PriceCheckDialogController::kMostMatches);
    t.pause();
    // Just eight of the 35 names hold a 3 (03, 13, 23 and 30 to 34), so the new search must give a
    // shorter list.
    QVERIFY(dialog->matchList().size() < PriceCheckDialogController::kMostMatches);
  }

  void twoLettersGoFurtherOnlyWhenTheyAreACode() {
    PriceCheckTill t;
    t.stock(QStringLiteral("bag"), QStringLiteral("Carrier bag"), 10, QStringLiteral("BG"));
    PriceCheckDialogController* dialog = t.open();
    // Two letters that match no code end quietly, even with Return: no view change and no note
    // that the product is unknown.
    t.key(QStringLiteral("xy"), true);
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QCOMPARE(dialog->note(), QString());
    t.clearBox();
    // Just as short, but it is the bag's barcode, so it opens and is journalled.
    t.key(QStringLiteral("BG"), true);
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(t.checks(), QStringList{QStringLiteral("bag by ann")});
  }

  // Codes answered from the till alone, without asking anyone online.
  void codesAnsweredOnTheTill_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("enter");
    // A row fills either error or note. An error says the text is no product code at all; a note
    // says the code was understood but gives nothing to show.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");

    const QString notAProduct = PriceCheckDialogController::kNotAProduct;
    // Typed without Return, so the error has to appear while typing, before the pause is over.
    QTest::newRow("a web address typed") << "https://example.com/offer" << false << notAProduct << "";
    QTest::newRow("a web address scanned") << "www.example.com" << true << notAProduct << "";
    QTest::newRow("an in-store code") << "020000000017" << true << "" << PriceCheckDialogController::kNoProduct;
    // The five digits after 21 are 00550, the PLU of the pies stocked below and then switched off.
    // The note can therefore name the product instead of calling the code unknown.
    QTest::newRow("a scale label of a switched-off product")
        << withCheckDigit(QStringLiteral("210055001234")) << true << ""
        << "Old pies isn’t for sale right now. Ask a manager.";
    // Here the five digits are 00770, a PLU that nothing in the test has.
    QTest::newRow("a scale label of nothing")
        << withCheckDigit(QStringLiteral("210077001234")) << true << "" << PriceCheckDialogController::kNoProduct;
  }

  void codesAnsweredOnTheTill() {
    QFETCH(QString, code);
    QFETCH(bool, enter);
    QFETCH(QString, error);
    QFETCH(QString, note);
    PriceCheckTill t;
    Product pies = t.stock(QStringLiteral("pies"), QStringLiteral("Old pies"), 300, QString(), QStringLiteral("00550"));
    // Stocked a second time under the same id with active cleared, so the shop knows the pies but
    // does not sell them.
    pies.active = false;
    t.till.world.stock(pies);
    PriceCheckDialogController* dialog = t.open();
    t.key(code, enter);
    // A code that is no product is told at once, with no look-up to wait for.
    if (!error.isEmpty()) QVERIFY(!dialog->typingPending());
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QCOMPARE(dialog->error(), error);
    QCOMPARE(dialog->note(), note);
    // None of these codes may leave the till, including those it cannot match to a product.
    QCOMPARE(t.asked, QStringList{});
    QVERIFY(t.checks().isEmpty());
    if (!error.isEmpty()) QVERIFY(t.shows(QStringLiteral("price-check-error")));
    if (!note.isEmpty()) QCOMPARE(textOf(t.ui(), QStringLiteral("price-check-note")), note);
    if (QTest::currentDataTag() == QByteArray("a web address scanned")) t.look(QStringLiteral("price_check_not_a_product"));
    if (QTest::currentDataTag() == QByteArray("an in-store code")) t.look(QStringLiteral("price_check_no_product"));
  }

  // A barcode the shop lacks is asked online, and each answer shows.
  // The kept copy answers first and the cloud later: the card that adds the
  // product takes the newer details and keeps what staff already did.
  void newerDetailsOfTheCodeKeepWhatStaffDidOnTheCard() {
    PriceCheckTill t;
    PriceCheckDialogController* dialog = t.open();
    t.key(kUnknown, true);
    FoundOnline kept;
    kept.name = QStringLiteral("Fizzy Orange");
    // The kept copy's answer leaves the stream open, so the online one below arrives for the same
    // ask.
    t.answer(FillInLocal{kept}, false);
    auto* card = qobject_cast<PriceCheckOnlineProduct*>(dialog->card());
    QVERIFY(card);
    // Entered the way staff key it, in pence: 125 stands for 1.25.
    card->setPrice(QStringLiteral("125"));
    card->setStock(QStringLiteral("6"));

    FoundOnline online;
    online.name = QStringLiteral("Fizzy Orange 500ml");
    online.brandName = QStringLiteral("Sunny");
    online.catalogue = QStringLiteral("online");
    t.answer(FillInOnline{online}, false);
    // The same card must be filled again. A new one would come up without the price and stock
    // already entered.
    QCOMPARE(dialog->card(), card);
    // Staff had not touched the name yet, so it follows the newer details, with the brand put in
    // front.
    QCOMPARE(card->nameText(), QStringLiteral("Sunny Fizzy Orange 500ml"));
    QCOMPARE(card->price(), std::optional<std::int64_t>(125));
    QCOMPARE(card->stockText(), QStringLiteral("6"));
    QCOMPARE(card->chip(), QStringLiteral("Online catalogue"));

    // A name staff typed stays too.
    card->setName(QStringLiteral("Orange pop"));
    // Differs from the earlier answer in its name alone, so a card that still followed the
    // catalogue would show it at once.
    FoundOnline again = online;
    again.name = QStringLiteral("Fizzy Orange 500 ml");
    t.answer(FillInOnline{again});
    QCOMPARE(dialog->card(), card);
    QCOMPARE(card->nameText(), QStringLiteral("Orange pop"));
    QCOMPARE(card->price(), std::optional<std::int64_t>(125));
    dialog->close();
    QVERIFY(dialog->isClosed());
  }

  void anUnknownBarcodeIsAskedOnline_data() {
    // A keyword that picks which fill-in the test sends. The other columns hold what the dialog
    // must show afterwards.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("tryAgain");
    QTest::addColumn<bool>("addProduct");
    QTest::newRow("found online") << "online" << "found" << "" << false << false;
    QTest::newRow("found in a kept copy") << "local" << "found" << "" << false << false;
    QTest::newRow("ours in the cloud") << "ours" << "found" << "" << false << false;
    QTest::newRow("nobody knows it") << "nobody" << "online" << "Not found" << false << true;
    // Not reaching the cloud leaves it open whether the product exists, so trying again is offered
    // beside adding it. When nobody knows the code, asking again is not offered.
    QTest::newRow("the cloud unreachable") << "unanswered" << "online" << "Can’t check online right now." << true
                                           << true;
    QTest::newRow("the ask failing") << "error" << "online" << "Can’t check online right now." << true << true;
  }

  void anUnknownBarcodeIsAskedOnline() {
    QFETCH(QString, answer);
    QFETCH(QString, view);
    QFETCH(QString, words);
    QFETCH(bool, tryAgain);
    QFETCH(bool, addProduct);
    PriceCheckTill t;
    PriceCheckDialogController* dialog = t.open();
    t.key(kUnknown, true);
    QCOMPARE(t.asked, QStringList{kUnknown});
    QCOMPARE(dialog->view(), QStringLiteral("online"));
    QCOMPARE(textOf(t.ui(), QStringLiteral("price-check-asked-words")), PriceCheckDialogController::kChecking);
    // Adding is held back while the ask is open, since the answer may still bring the product.
    QVERIFY(!t.shows(QStringLiteral("price-check-add-product")));
    if (answer == u"online") t.look(QStringLiteral("price_check_online_asking"));

    FoundOnline found;
    found.name = QStringLiteral("Fizzy Orange 500ml");
    found.brandName = QStringLiteral("Sunny");
    found.suggestedPence = 125;
    // Not stocked in the till's catalogue, so the card and the journal entry must come from the
    // answer itself.
    Product ours = item(QStringLiteral("cloud-1"), 130);
    if (answer == u"online") t.answer(FillInOnline{found});
    if (answer == u"local") t.answer(FillInLocal{found});
    if (answer == u"ours") t.answer(FillInOurs{ours});
    // The flag tells the two empty answers apart: false means everyone was asked and nobody knew,
    // true means the cloud gave no answer.
    if (answer == u"nobody") t.answer(FillInNothing{false});
    if (answer == u"unanswered") t.answer(FillInNothing{true});
    if (answer == u"error") {
      // Ends the stream with an exception. The dialog must show the same words and keys as for an
      // unreachable cloud and stay usable.
      t.sinks.back().fail(std::make_exception_ptr(std::runtime_error("resolver broke")));
      t.ui().settle();
    }

    QCOMPARE(dialog->view(), view);
    if (view == u"online") {
      QCOMPARE(textOf(t.ui(), QStringLiteral("price-check-asked-words")), words);
      QCOMPARE(t.shows(QStringLiteral("price-check-try-again")), tryAgain);
    }
    QCOMPARE(t.shows(QStringLiteral("price-check-add-product")), addProduct);
    // The found view's forms close the check with their own Close key.
    QVERIFY(t.shows(view == u"found" ? QStringLiteral("pf-close") : QStringLiteral("dialog-close")));
    if (answer == u"online") {
      // A found item opens in the form that adds it.
      QVERIFY(t.shows(QStringLiteral("price-check-online-") + kUnknown));
      QVERIFY(t.shows(QStringLiteral("price-check-online-product")));
      QCOMPARE(textOf(t.ui(), QStringLiteral("pf-name")), QStringLiteral("Sunny Fizzy Orange 500ml"));
      t.look(QStringLiteral("price_check_found_online"));
    }
    // Only our own product is journalled: a found one is not the shop's yet.
    QCOMPARE(t.checks(), answer == u"ours" ? QStringList{QStringLiteral("cloud-1 by ann")} : QStringList{});
    if (answer == u"nobody") t.look(QStringLiteral("price_check_online_not_found"));
    if (answer == u"unanswered") t.look(QStringLiteral("price_check_online_failed"));

    if (tryAgain) {
      // Sends the same code again and opens a second stream, so the answer below goes to the new
      // sink while the first is finished.
      t.tap(QStringLiteral("price-check-try-again"));
      QCOMPARE(t.asked, (QStringList{kUnknown, kUnknown}));
      QCOMPARE(textOf(t.ui(), QStringLiteral("price-check-asked-words")), PriceCheckDialogController::kChecking);
      t.answer(FillInOnline{found});
      QCOMPARE(dialog->view(), QStringLiteral("found"));
    }
  }

  void addProductOpensQuickAddAfterItsApproval_data() {
    // Approval comes first and guards the rest: saved and fails describe what quick add does once
    // it was approved.
    QTest::addColumn<bool>("approved");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("fails");
    QTest::newRow("added") << true << true << false;
    QTest::newRow("quick add closed") << true << false << false;
    QTest::newRow("approval refused") << false << false << false;
    QTest::newRow("quick add failing") << true << false << true;
  }

  void addProductOpensQuickAddAfterItsApproval() {
    QFETCH(bool, approved);
    QFETCH(bool, saved);
    QFETCH(bool, fails);
    PriceCheckTill t;
    if (!approved) t.quickAddApproval.approves.reset();
    t.addFails = fails;
    // Set only when the case saves. The product is not stocked, so the dialog has to show what
    // quick add returned.
    if (saved) t.added = item(QStringLiteral("new-1"), 125);
    PriceCheckDialogController* dialog = t.open();
    t.key(kUnknown, true);
    t.answer(FillInNothing{false});
    t.tap(QStringLiteral("price-check-add-product"));
    // Asked exactly once in every case, including when quick add later fails.
    QCOMPARE(t.quickAddApproval.asked, 1);
    // An approved case hands over the asked code and the approver, here 5012345678900/mgr. A
    // refusal must stop before quick add is reached.
    QCOMPARE(t.quickAdds, approved ? QStringList{kUnknown + QStringLiteral("/mgr")} : QStringList{});
    // The busy state has to end on every path, refusal and failure included, or the dialog would
    // stay locked.
    QVERIFY(!dialog->adding());
    if (saved) {
      QCOMPARE(dialog->view(), QStringLiteral("found"));
      QVERIFY(t.shows(QStringLiteral("price-check-found-new-1")));
      // Journalled for ann, who has the dialog open, and not for mgr, who approved the adding.
      QCOMPARE(t.checks(), QStringList{QStringLiteral("new-1 by ann")});
    } else if (fails) {
      // The failure shows in the search view, the asked code kept in the box.
      QCOMPARE(dialog->view(), QStringLiteral("search"));
      QVERIFY(t.shows(QStringLiteral("price-check-error")));
      QCOMPARE(dialog->searchText(), kUnknown);
      QVERIFY(t.checks().isEmpty());
    } else {
      // Back in the online view, the code selected for the next scan.
      QCOMPARE(dialog->view(), QStringLiteral("online"));
      // The earlier answer still stands, so the same words return without a second online ask.
      QCOMPARE(dialog->askedWords(), PriceCheckDialogController::kNotFound);
      QVERIFY(dialog->readyForNext());
      QCOMPARE(visibleItem(t.ui(), QStringLiteral("price-check-input"))->property("selectedText").toString(),
               kUnknown);
      QVERIFY(t.checks().isEmpty());
    }
  }

  void aLateTypingAnswerIsDropped() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    t.stock(QStringLiteral("crisps"), QStringLiteral("Ready salted crisps"), 75, kCrisps);
    // Set before anything is typed, so the first look-up of the cola already stops at the gate.
    t.catalogue.heldCode = kCola;
    PriceCheckDialogController* dialog = t.open();
    t.key(kCola);
    t.pause();
    // The typing search for the cola waits on the catalogue; staff scan the crisps.
    t.clearBox();
    // The crisps are not held, so they open while the cola's search is still waiting.
    t.key(kCrisps, true);
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("crisps"));
    // The cola's answer arrives now. It must neither replace the card nor add a journal entry,
    // because the text it answers is no longer in the box.
    t.catalogue.release();
    t.ui().settle();
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("crisps"));
    QCOMPARE(t.checks(), QStringList{QStringLiteral("crisps by ann")});
  }

  void aLateOnlineAnswerIsDropped() {
    PriceCheckTill t;
    t.stock(QStringLiteral("crisps"), QStringLiteral("Ready salted crisps"), 75, kCrisps);
    PriceCheckDialogController* dialog = t.open();
    t.key(kUnknown, true);
    QCOMPARE(dialog->view(), QStringLiteral("online"));
    t.clearBox();
    t.key(kCrisps, true);
    FoundOnline found;
    found.name = QStringLiteral("Something else");
    // The ask for the unknown code is the only one made, as the crisps are in stock. Its stream
    // was left open, so the answer can still be sent after the scan.
    t.sinks.front().give(FillInOnline{found});
    t.ui().settle();
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(dialog->shownProduct()->id, QStringLiteral("crisps"));
    // Also checks the stored result, since a late answer could be kept without changing the view.
    QVERIFY(!dialog->foundOnline());
  }

  void openedOnASaleLineItShowsThatLineAtOnce() {
    PriceCheckTill t;
    // The barcode differs from the scanned label below, so the test can tell which of the two
    // codes ends up in the box.
    const Product cheese = t.stock(QStringLiteral("cheese"), QStringLiteral("Cheddar"), 899, kCrisps);
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    PriceCheckRequest request;
    // Names its own actor, so open() leaves it alone and the check is journalled for mgr.
    request.actorId = QStringLiteral("mgr");
    request.product = cheese;
    request.saleNote = QStringLiteral("On sale: 0.250 kg for £2.25");
    // The check digit comes to 6, which gives 2100990022506.
    request.scannedCode = withCheckDigit(QStringLiteral("210099002250"));
    PriceCheckDialogController* dialog = t.open(request);
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    // Opening on a product counts as a check in itself, with no scan needed.
    QCOMPARE(t.checks(), QStringList{QStringLiteral("cheese by mgr")});
    QCOMPARE(textOf(t.ui(), QStringLiteral("pf-pack-note")), QStringLiteral("On sale: 0.250 kg for £2.25"));
    QCOMPARE(dialog->searchText(), *request.scannedCode);
    t.look(QStringLiteral("price_check_on_sale_line"));

    // A tap into the card's barcode box keeps the card, the code selected
    // so that the next scan replaces it.
    t.tap(QStringLiteral("price-check-input"));
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    QCOMPARE(visibleItem(t.ui(), QStringLiteral("price-check-input"))->property("selectedText").toString(),
             *request.scannedCode);
    t.clearBox();
    t.key(kCola, true);
    QVERIFY(t.shows(QStringLiteral("price-check-found-cola")));
    // The sale note belongs to the line the dialog was opened on, so it must go when another
    // product is shown.
    QVERIFY(!t.shows(QStringLiteral("pf-pack-note")));
  }

  // On the smaller screen our product's card still has every box and key
  // inside the window.
  void theFoundCardFitsTheSmallerScreen() {
    PriceCheckTill t;
    // Window and screen item are both resized before the dialog opens, so it is laid out for this
    // size from the start.
    t.ui().window()->resize(1024, 768);
    t.till.screen()->setSize(QSizeF(1024, 768));
    PriceCheckRequest request;
    request.product = t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    request.saleNote = QStringLiteral("On sale: 2 for £1.50");
    PriceCheckDialogController* dialog = t.open(request);
    QVERIFY(dialog);
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    for (const char* name : {"pf-name", "pf-stock", "pf-price", "pf-pack-note", "pf-close", "pf-save"}) {
      QQuickItem* item = visibleItem(t.ui(), QString::fromLatin1(name));
      QVERIFY2(item, name);
      // Mapped to the scene, so any scaling of the dialog is included and the box can be compared
      // with window coordinates.
      const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      QVERIFY2(QRectF(0, 0, 1024, 768).contains(box), name);
    }
    t.look(QStringLiteral("price_check_found_1024"));
  }

  // The dialog is laid out on its design size and drawn scaled to the
  // window: on 800 × 600 the search frame is 800 / 916 of its 560 units.
  void theDialogIsDrawnToItsDesignSize() {
    PriceCheckTill t;
    t.ui().window()->resize(800, 600);
    t.till.screen()->setSize(QSizeF(800, 600));
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    PriceCheckDialogController* dialog = t.open();
    QVERIFY(dialog);
    // Gives -1 when the frame is not visible, which fails both width checks instead of reading
    // through a null item.
    const auto drawnWidth = [&t]() {
      QQuickItem* frame = visibleItem(t.ui(), QStringLiteral("price-check-dialog"));
      return frame ? frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())).width() : -1.0;
    };
    // 560 × 800 / 916 is about 489.1. The expression starts from 560.0 so that it is worked out in
    // floating point; 800 / 916 on its own would be 0 in whole numbers.
    QVERIFY(qAbs(drawnWidth() - 560.0 * 800 / 916) < 0.5);
    t.look(QStringLiteral("price_check_800"));
    t.key(kCola, true);
    QCOMPARE(dialog->view(), QStringLiteral("found"));
    // The card's placement is as wide as the canvas lets it be, so it fills the window's width.
    QVERIFY(qAbs(drawnWidth() - 800.0) < 1.0);
    t.look(QStringLiteral("price_check_found_800"));
  }

  void aFailedJournalShowsAsAFailure() {
    PriceCheckTill t;
    t.stock(QStringLiteral("cola"), QStringLiteral("Cola 330ml"), 89, kCola);
    // With nobody signed in the sale cannot journal the check. The product is in stock, so the
    // look-up itself is not what fails.
    t.till.sale.context.signInAs(std::nullopt);
    PriceCheckDialogController* dialog = t.open();
    t.key(kCola, true);
    // A check that could not be recorded must not show its product. The code stays in the box so
    // that staff can try it again.
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QVERIFY(!dialog->error().isEmpty());
    QVERIFY(t.shows(QStringLiteral("price-check-error")));
    QCOMPARE(dialog->searchText(), kCola);
  }
};

// The dialog is drawn with Qt Quick, so this test needs a full GUI application and not just an
// event loop.
QTEST_MAIN(TestPriceCheck)
#include "tst_price_check.moc"
