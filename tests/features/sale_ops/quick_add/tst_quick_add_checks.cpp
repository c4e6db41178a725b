// "Add product" checking its barcode in the online and community catalogues,
// through the real dialog over look-ups that answer on fake time: the chip
// and the key while checking, an empty name and category filled from the
// online answer, a results cell and "Use all" taken, every source failing,
// and answers dropped when the barcode changes.
#include <QQuickItem>
#include <QTest>

#include <stdexcept>

#include "features/product_check/data/default_check.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale_ops/quick_add/quick_add_fixture.h"
#include "keelson/storage/memory_local_store.h"

using namespace std::chrono_literals;

namespace {

// Used when a test names no other barcode. At 13 digits it can be checked online, which the
// 7-digit code in the last test cannot.
const QString kCode = QStringLiteral("5012345678900");

// The backend's two checks, each answering after its own delay.
class FakeCatalogueChecks final : public SharedCatalogueRepository {
 public:
  // One source's script and its call count. Tests may change it after the dialog is open, since it
  // is read when a check runs.
  struct Side {
    std::optional<OnlinePrice> answer{};  // none: the check fails
    Millis after{300};
    int asked = 0;
  };

  // The two look-ups that quick add may make without a check find nothing, so whatever fills the
  // form comes from the checks below.
  QCoro::Task<std::optional<SharedItem>> findShared(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString) override { co_return std::nullopt; }
  QCoro::Task<OnlinePrice> checkPriceOnline(QString) override { return ask(online); }
  QCoro::Task<OnlinePrice> checkCommunity(QString) override { return ask(community); }
  // Throws so that an unexpected call shows up as a failure instead of passing with an empty
  // result.
  QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd) override {
    throw std::logic_error("not asked by quick add");
  }
  QCoro::Task<QString> makeCategory(QString, QString, QString, QString) override {
    throw std::logic_error("not asked by quick add");
  }

  Side online;
  Side community;

 private:
  // The side is taken by reference and used again after the wait, so the fake must outlive a
  // running check. The call is counted before the wait, which lets a test see it while the form
  // still says "Checking…".
  static QCoro::Task<OnlinePrice> ask(Side& side) {
    ++side.asked;
    // Waits on fake time, so the answer comes when the test advances the clock. A failure takes
    // just as long as an answer.
    co_await sleepFor(side.after);
    if (!side.answer) throw std::runtime_error("the backend is away");
    co_return *side.answer;
  }
};

// What the online catalogue knows: a cordial in a category named like the
// shop's alcohol, at 5 % VAT, selling at £2.75.
OnlinePrice onlineCordial() {
  auto details = std::make_shared<FoundOnline>();
  // The spaces around the name must be gone by the time it reaches the form.
  details->name = QStringLiteral(" Elderflower cordial ");
  details->categoryName = QStringLiteral("ALCOHOL");
  // Differs from the 20% of the shop's alcohol category. That difference is what makes the VAT row
  // appear in the results.
  details->vatRate = 5;
  OnlinePrice answer;
  answer.rrpPence = 275;
  answer.confidence = 80;
  answer.details = details;
  return answer;
}

// Has no details, so it offers a name and a price but neither VAT nor a category.
OnlinePrice communityCordial() {
  OnlinePrice answer;
  answer.rrpPence = 250;
  answer.confidence = 60;
  answer.checkerName = QStringLiteral("Cordial 50cl");
  return answer;
}

// Opens the dialog in its constructor, so a test starts with the form on show. The order of the
// members matters: harness and quickAdd refer to till, and the pending task is destroyed before
// them. The backend is shared with the look-ups, so answers set later still reach the dialog.
struct CheckingTill {
  SaleOpsTill till;
  QmlHarness& harness = till.harness;
  std::shared_ptr<FakeCatalogueChecks> backend = std::make_shared<FakeCatalogueChecks>();
  // Kept in memory and made anew for each test, so a source picked in one does not become the
  // default in the next.
  std::shared_ptr<DefaultCheck> defaults = std::make_shared<DefaultCheck>(std::make_shared<MemoryLocalStore>());
  FakeQuickAddTill quickAdd{till};
  QCoro::Task<std::optional<Product>> adding;
  QuickAddDialogController* dialog = nullptr;

  explicit CheckingTill(std::optional<QString> barcode = kCode) {
    QuickAddServices services = quickAdd.services();
    services.lookups =
        std::make_shared<ProductLookups>(backend, std::make_shared<OnlineChecks>(), [] { return tillNow(); });
    services.defaultCheck = defaults;
    adding = showQuickAddDialog(till.screen(), QuickAddRequest{.staffId = kManager, .barcode = barcode, .name = {}},
                                std::move(services));
    harness.settle();
    dialog = dialogController<QuickAddDialogController>(harness);
  }

  // A failed QVERIFY2 marks the test as failed but returns from this helper alone, so the calling
  // test carries on. It does keep a missing or hidden item from being clicked.
  void tap(const char* name) {
    QQuickItem* item = harness.find(QString::fromLatin1(name));
    QVERIFY2(item && item->isVisible(), name);
    harness.click(item);
    harness.settle();
  }
  // Advancing the clock makes the answers due, and settling lets them arrive and the screen catch
  // up. Both are needed before anything is read.
  void wait(Millis span) {
    till.clock.advance(span);
    harness.settle();
  }
};

}  // namespace

class TestQuickAddChecks : public QObject {
  Q_OBJECT

 private slots:
  // The two delays, 300 ms and 500 ms, give three states to look at: both checking, the online
  // answer in while the community one is awaited, and both in.
  void aCheckFillsTheFormAndOffersWhatItFound() {
    CheckingTill t;
    QVERIFY(t.dialog);
    t.backend->online.answer = onlineCordial();
    t.backend->community.answer = communityCordial();
    t.backend->community.after = 500ms;
    QmlHarness& harness = t.harness;
    QCOMPARE(harness.find("pf-name")->property("hint").toString(), QStringLiteral("Type name, or check online"));
    QCOMPARE(textOf(harness, "pf-check"), QStringLiteral("Check online"));
    QVERIFY(!shown(harness, "pf-chip"));
    QVERIFY(!shown(harness, "cb-results"));

    t.tap("pf-check-more");
    harness.saveScreen(QStringLiteral("quick-add-check-sources"));
    t.tap("pf-check-both");
    QCOMPARE(textOf(harness, "pf-chip"), QStringLiteral("Checking…"));
    QCOMPARE(textOf(harness, "pf-check"), QStringLiteral("Checking…"));
    QVERIFY(!acts(harness, "pf-check"));
    QVERIFY(shown(harness, "cb-results"));
    QCOMPARE(textOf(harness, "cb-online-title"), QStringLiteral("Online catalogue · checking"));
    QCOMPARE(textOf(harness, "cb-community-name"), QStringLiteral("Checking…"));
    QVERIFY(!acts(harness, "cb-use-all-online"));
    harness.saveScreen(QStringLiteral("quick-add-checking"));
    // Choosing both sources asks each of them once, and at the same time rather than one after the
    // other.
    QCOMPARE(t.backend->online.asked, 1);
    QCOMPARE(t.backend->community.asked, 1);

    // The online answer fills the empty name and finds the shop's category by its name.
    t.wait(300ms);
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("Elderflower cordial"));
    QCOMPARE(t.dialog->categoryId(), QStringLiteral("alcohol"));
    // The community answer is still 200 ms away, so the chip keeps saying so although the online
    // column is complete.
    QCOMPARE(textOf(harness, "pf-chip"), QStringLiteral("Checking…"));
    QCOMPARE(textOf(harness, "cb-online-title"), QStringLiteral("Online catalogue"));
    QCOMPARE(textOf(harness, "cb-online-name"), QStringLiteral("Elderflower cordial"));
    QVERIFY(harness.find("cb-online-name")->property("used").toBool());

    // Brings the total to 500 ms, when the community answer is due.
    t.wait(200ms);
    QCOMPARE(textOf(harness, "pf-chip"), QStringLiteral("Found in 2 catalogues"));
    QCOMPARE(harness.find("pf-chip")->property("tone").toString(), QStringLiteral("green"));
    // The key now carries the choice made in the menu, where it first read "Check online".
    QCOMPARE(textOf(harness, "pf-check"), QStringLiteral("Check both"));
    QCOMPARE(textOf(harness, "cb-community-name"), QStringLiteral("Cordial 50cl"));
    QCOMPARE(textOf(harness, "cb-community-price"), QStringLiteral("£2.50"));
    // The found VAT differs from the category's, so its row shows.
    QCOMPARE(textOf(harness, "cb-online-vat"), QStringLiteral("5%"));
    QCOMPARE(textOf(harness, "cb-community-vat"), QStringLiteral("VAT not available"));
    QVERIFY(!acts(harness, "cb-community-vat"));
    // A found VAT rate is not applied by itself: the form keeps the category's 20% until staff
    // take the 5%.
    QCOMPARE(textOf(harness, "pf-vat"), QStringLiteral("20%"));
    harness.saveScreen(QStringLiteral("quick-add-check-results"));

    // One cell takes one value.
    t.tap("cb-community-name");
    // A tapped cell replaces a name that is already there, whereas an arriving answer filled an
    // empty one.
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("Cordial 50cl"));
    t.tap("cb-community-price");
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("2.50"));
    QVERIFY(harness.find("cb-community-price")->property("used").toBool());

    // "Use all" takes the rest of the online answer.
    QVERIFY(acts(harness, "cb-use-all-online"));
    // Also takes back the two values just used from the community column: the price goes from 2.50
    // to 2.75 and VAT from 20% to 5%.
    t.tap("cb-use-all-online");
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("Elderflower cordial"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("2.75"));
    QCOMPARE(textOf(harness, "pf-vat"), QStringLiteral("5%"));
    QVERIFY(harness.find("cb-online-vat")->property("used").toBool());
    // With its name, price and VAT all in the form, the online answer has nothing left to give and
    // the key goes off.
    QVERIFY(!acts(harness, "cb-use-all-online"));
    harness.saveScreen(QStringLiteral("quick-add-check-used"));

    t.tap("pf-save");
    const std::optional<Product> added = awaitTask(t.adding);
    QVERIFY(added);
    QCOMPARE(added->name, QStringLiteral("Elderflower cordial"));
    QCOMPARE(added->barcode, std::optional<QString>(kCode));
    QCOMPARE(added->pricePence, std::optional<std::int64_t>(275));
    QCOMPARE(added->departmentId, QStringLiteral("alcohol"));
    // The rate taken from the results is saved in place of the category's 20%, while the
    // department stays alcohol.
    QCOMPARE(added->vatRate, 5);
  }

  // Neither side is given an answer, so both checks throw after the default 300 ms. The results
  // and the chip must then go, leaving the error alone.
  void everySourceFailingAsksToTryAgain() {
    CheckingTill t;
    QmlHarness& harness = t.harness;
    t.tap("pf-check-more");
    t.tap("pf-check-both");
    t.wait(300ms);
    QCOMPARE(textOf(harness, "pf-error"), QStringLiteral("We can’t check right now. Try again."));
    QVERIFY(shown(harness, "pf-error"));
    QVERIFY(!shown(harness, "cb-results"));
    QVERIFY(!shown(harness, "pf-chip"));
    // The key runs again, and a new check clears the error.
    QVERIFY(acts(harness, "pf-check"));
    // The community side would still fail if asked. One answer is enough for results without an
    // error.
    t.backend->online.answer = onlineCordial();
    t.tap("pf-check");
    QVERIFY(!shown(harness, "pf-error"));
    t.wait(300ms);
    QVERIFY(!shown(harness, "pf-error"));
    QCOMPARE(textOf(harness, "cb-online-name"), QStringLiteral("Elderflower cordial"));
    t.dialog->dismiss();
    QVERIFY(!awaitTask(t.adding));
  }

  void answersForAnEarlierBarcodeAreDropped() {
    CheckingTill t;
    QmlHarness& harness = t.harness;
    t.backend->online.answer = onlineCordial();
    t.tap("pf-check");
    QCOMPARE(textOf(harness, "pf-chip"), QStringLiteral("Checking…"));
    // Another code while the check runs: the answer for the first is not used.
    t.dialog->setBarcode(QStringLiteral("5000000000017"));
    // The chip and results go as soon as the code changes, before the running check has ended.
    harness.settle();
    QVERIFY(!shown(harness, "pf-chip"));
    QVERIFY(!shown(harness, "cb-results"));
    // Lets the first check reach its end. Its cordial must not fill the name, which is still empty
    // and would otherwise take it.
    t.wait(300ms);
    QCOMPARE(textOf(harness, "pf-name"), QString());
    QVERIFY(!shown(harness, "cb-results"));
    QVERIFY(acts(harness, "pf-check"));

    // A code of 7 digits cannot be checked.
    t.dialog->setBarcode(QStringLiteral("1234567"));
    harness.settle();
    // The key is hidden rather than switched off, and the hint in the name box stops mentioning a
    // check.
    QVERIFY(!shown(harness, "pf-check"));
    QCOMPARE(harness.find("pf-name")->property("hint").toString(), QStringLiteral("Type name"));
    t.dialog->dismiss();
    QVERIFY(!awaitTask(t.adding));
  }
};

QTEST_MAIN(TestQuickAddChecks)
#include "tst_quick_add_checks.moc"
