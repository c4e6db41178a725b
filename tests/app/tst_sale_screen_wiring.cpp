// The demo till's sale screen as it runs, with what the screen hands on to
// the session: a tapped line opens the dialog it needs over the screen and
// its answer changes the sale.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/session/device_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/price_check_product_fixture.h"
#include "features/sale/domain/cash_line.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/session/till_actions.h"
#include "keelson/widgets/planned_step.h"
#include "support/running_till.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kMilk = QStringLiteral("5012345000046");

}  // namespace

class TestSaleScreenWiring : public QObject {
  Q_OBJECT
 private slots:
  void aTappedLineOpensTheDialogItNeeds() {
    RunningTill till;
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));
    const QString lineId = till.firstLine()->id;

    // A counted line may have its units priced apart.
    till.tapLine(lineId);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("unit-price-dialog")); }));
    QVERIFY(!shown(till.find("line-qty-field")));
    till.ui->saveScreen(QStringLiteral("sale-line-unit-prices"));
    till.ui->click(QStringLiteral("unit-price-x"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("unit-price-dialog")); }));

    // In wastage mode the line is written off instead.
    till.parts()->wastage().set(WastageMode{});
    till.tapLine(lineId);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("waste-line-dialog")); }));
    QVERIFY(!shown(till.find("unit-price-dialog")));
    till.ui->saveScreen(QStringLiteral("sale-line-wastage"));
  }

  // On a touch till the unit prices are keyed on the till's own pad, with
  // its Next key, over the running screen.
  void aTouchTillKeysUnitPricesOnItsOwnPad() {
    RunningTill till(demoStaff().at(2), [](ProviderContainer& c) {
      c.overrideWithValue(inputModeProvider, std::make_shared<ValueNotifierOf<InputMode>>(InputMode::touch));
    });
    QVERIFY(till.show());
    QCOMPARE(till.app->inputMode(), QStringLiteral("touch"));
    till.scan(kMilk);
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.firstLine()->quantity == 2; }));
    till.tapLine(till.firstLine()->id);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("unit-price-dialog")); }));
    QVERIFY(!shown(till.find("touch-keyboard")));

    till.ui->click(QStringLiteral("unit-price-0"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("touch-keyboard")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-unit-prices-touch"));
  }

  void theArrowsAndTheLineKeysMoveThroughTheLinesThenThePaidOuts() {
    RunningTill till;
    QVERIFY(till.show());
    // Two lines, one voided between them, and a paid out kept with the sale.
    for (const char* id : {"p4", "p10", "p19"})
      QCOMPARE(till.basket()->add(till.shop->products.value(id)), AddOutcome::added);
    const std::vector<BasketLinePtr> sold = till.basket()->basket()->liveLines();
    till.basket()->select(sold[1]->id);
    awaitTask(till.basket()->voidSelected(QStringLiteral("ann")));
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 500;
    till.container->read(cashLinesProvider)->add(paidOut);
    auto cashSelected = till.container->read(cashLineSelectedProvider);
    till.basket()->select(sold[0]->id);
    till.ui->settle();

    const auto selected = [&]() -> QString {
      if (cashSelected->value()) return QStringLiteral("paid out %1").arg(*cashSelected->value());
      return till.basket()->basket()->selectedLineId.value_or(QString());
    };
    // Keys reach the screen wherever the focus is; actions run as the layout's keys do.
    const auto press = [&](Qt::Key key) { till.ui->key(key); };
    const auto run = [&](TillAction action) { awaitTask(till.parts()->actions()->doors().runAction(action)); };
    press(Qt::Key_Down);
    QCOMPARE(selected(), sold[2]->id);  // the voided line is passed over
    press(Qt::Key_Down);
    QCOMPARE(selected(), QStringLiteral("paid out 0"));
    run(TillAction::lineDown);
    QCOMPARE(selected(), QStringLiteral("paid out 0"));
    run(TillAction::lineUp);
    QCOMPARE(selected(), sold[2]->id);
    press(Qt::Key_Up);
    QCOMPARE(selected(), sold[0]->id);
    press(Qt::Key_Up);
    QCOMPARE(selected(), sold[0]->id);
    QCOMPARE(till.ui->find(QStringLiteral("search-field"))->property("text").toString(), QString());

    // The discount key edits the selected line: a counted line has its units priced.
    run(TillAction::lineDiscount);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("unit-price-dialog")); }));
    QCOMPARE(till.find("unit-price-title")->property("text").toString(), sold[0]->product.displayName());
    // Under the dialog the arrows leave the lines alone.
    press(Qt::Key_Down);
    QCOMPARE(selected(), sold[0]->id);
  }

  void aLineWaitingForItsPriceTakesThePriceKeyedInTheBox() {
    RunningTill till;
    QVERIFY(till.show());
    Product open = till.shop->products.value(QStringLiteral("p4"));
    open.id = QStringLiteral("open-price");
    open.pricePence = std::nullopt;
    open.barcode = std::nullopt;
    QCOMPARE(till.basket()->add(open), AddOutcome::added);
    const QString lineId = till.firstLine()->id;
    QVERIFY(till.firstLine()->priceNeeded);

    auto* screen = qobject_cast<SaleScreenController*>(till.screen());
    screen->textEdited(QStringLiteral("4.99"));
    till.tapLine(lineId);
    QVERIFY(till.pumpUntil([&] { return !till.firstLine()->priceNeeded; }));
    QCOMPARE(till.firstLine()->unitPricePence, std::int64_t(499));
    QCOMPARE(screen->searchText(), QString());
    QVERIFY(!shown(till.find("amount-dialog")));
  }

  void theProductKeysTakeTheLookReadAsTheScreenOpens() {
    // The organisation's look as the settings give it, counted as it is read.
    int reads = 0;
    ButtonLook stored = ButtonLook::colour;
    RunningTill till(demoStaff().at(2), [&](ProviderContainer& c) {
      c.overrideWith(buttonLookProvider, [&](ProviderContainer&) {
        return std::make_shared<ButtonLookCache>([&]() -> QCoro::Task<ButtonLook> {
          ++reads;
          co_return stored;
        });
      });
    });
    // Read once for the session, then afresh as the sale screen opens.
    auto look = till.container->read(buttonLookProvider);
    QCOMPARE(reads, 1);
    QVERIFY(till.show());
    QVERIFY(till.pumpUntil([&] { return reads == 2; }));
    auto* pages = qobject_cast<ProductPages*>(till.parts()->pages());
    QVERIFY(pages);
    QVERIFY(till.pumpUntil([&] { return pages->colourLook(); }));

    // A changed setting shows once the look is dropped and read again.
    stored = ButtonLook::photo;
    look->drop();
    QVERIFY(till.pumpUntil([&] { return !pages->colourLook(); }));
    QCOMPARE(reads, 3);
  }

  void theQuantityDialogChangesTheSaleOnce() {
    RunningTill till;
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));
    const QString lineId = till.firstLine()->id;

    till.parts()->lineEditor()->showQuantityDialog(lineId);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("line-qty-field")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("line-qty-plus"));
    till.ui->click(QStringLiteral("line-qty-plus"));
    QSignalSpy changed(till.basket().get(), &BasketNotifier::changed);
    till.ui->click(QStringLiteral("apply-line"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("line-qty-field")); }));
    QVERIFY(till.pumpUntil([&] { return till.firstLine()->quantity == 3; }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(till.basket()->basket()->liveLines().size(), size_t(1));
  }

  void aVoidedLineTappedIsSoldAgain() {
    RunningTill till;
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));
    const BasketLinePtr milk = till.firstLine();
    till.basket()->select(milk->id);
    awaitTask(till.basket()->voidSelected(std::nullopt));
    QVERIFY(till.basket()->basket()->liveLines().empty());

    // The voided line asks how many to sell again over the screen; closing
    // the question sells none.
    till.tapLine(milk->id);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("apply-line")); }));
    QVERIFY(!shown(till.find("line-void-quantity")));
    till.ui->click(QStringLiteral("line-close"));
    QVERIFY(till.pumpUntil([&] { return !till.find("apply-line"); }));
    QVERIFY(till.basket()->basket()->liveLines().empty());

    // Two more are sold as one new line.
    till.tapLine(milk->id);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("apply-line")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("line-qty-plus"));
    till.ui->saveScreen(QStringLiteral("sale-line-sell-again"));
    till.ui->click(QStringLiteral("apply-line"));
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));
    const BasketLinePtr again = till.basket()->basket()->liveLines().front();
    QCOMPARE(again->product.id, milk->product.id);
    QCOMPARE(again->quantity, 2);
  }

  void aSaleLeftOpenByAnotherMemberIsAddedWithoutAnApprover() {
    const StaffMember cashier = demoStaff().at(2);
    const StaffMember manager = demoStaff().at(1);
    RunningTill till(cashier);
    QVERIFY(till.show());
    QVERIFY(!shown(till.find("left-open-panel")));
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));

    // The manager comes to the till while the cashier's sale is open.
    till.container->read(currentStaffProvider)->set(manager);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("left-open-panel")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-left-open"));

    // Allowed to take it over, the manager needs nobody's approval.
    till.ui->click(QStringLiteral("left-open-add"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("left-open-panel")); }));
    QCOMPARE(till.basket()->basket()->liveLines().size(), size_t(1));
    QVERIFY(!till.container->read(leftOpenProvider)->value());
    QVERIFY(!till.shop->journal.isEmpty());
    const TillJournalEntry taken = till.shop->journal.last();
    QCOMPARE(taken.reason, std::optional<QString>(QStringLiteral("Sale left open")));
    QCOMPARE(taken.staffId, std::optional<QString>(manager.id));
    QCOMPARE(taken.leftBy, std::optional<QString>(cashier.id));
    QCOMPARE(taken.approvedBy, std::optional<QString>());
  }

  void aRemoteSupportRequestIsOfferedOnceTheSaleIsEmpty() {
    // The cashier may allow remote support.
    RunningTill till;
    QVERIFY(till.show());
    auto remote = till.container->read(remoteSupportProvider);
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 1; }));

    // Never over a sale.
    awaitTask(remote->onHeartbeat(Json{{"remoteSupport", {{"request", {{"id", "r1"}}}}}}));
    QVERIFY(till.pumpUntil([&] { return remote->requestWaiting(); }));
    till.pumpUntil([] { return false; }, 3);
    QVERIFY(!remote->active());
    QVERIFY(till.remoteRequests->answered.isEmpty());

    // The sale gone, the request is offered and accepted for the cashier.
    till.basket()->select(till.firstLine()->id);
    awaitTask(till.basket()->voidSelected(std::nullopt));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("remote-support-accept")); }));
    till.ui->click(till.find("remote-support-accept"));
    QVERIFY(till.pumpUntil([&] { return remote->active(); }));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("remote-support-dialog")); }));
    QVERIFY(till.remoteHost->running);
    QCOMPARE(till.remoteRequests->answered.size(), 1);
    QCOMPARE(till.remoteRequests->answered.first().details.staffId, std::optional<QString>(demoStaff().at(2).id));
  }

  void theProfileShowsWhoIsSignedInAndLocksTheTill() {
    RunningTill till;
    QVERIFY(till.show());
    // The bar's profile entry is the person's avatar.
    QQuickItem* entry = till.find("bar-profile");
    QVERIFY(shown(entry));
    QVERIFY(!shown(till.find("bar-profile-dot")));

    till.ui->click(QStringLiteral("bar-profile"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("profile-connection")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-profile"));
    // The demo goes off line by hand from the card; the avatar shows it.
    till.ui->click(QStringLiteral("profile-connection"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("bar-profile-dot")); }));
    till.ui->saveScreen(QStringLiteral("sale-profile-offline"));

    till.ui->click(QStringLiteral("profile-lock"));
    QVERIFY(till.pumpUntil([&] { return !till.container->read(currentStaffProvider)->value(); }));
  }

  void theCloudIconFollowsTheLinkAndShowsWhatWaits() {
    RunningTill till;
    QVERIFY(till.show());
    auto* status = till.parts()->status();
    QVERIFY(status->property("cloud").toMap().value("tooltip").toString() != QStringLiteral("Offline"));
    till.container->read(syncStatusProvider)->toggleOnline();
    QCOMPARE(status->property("cloud").toMap().value("tooltip").toString(), QStringLiteral("Offline"));

    till.ui->click(QStringLiteral("status-cloud"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("sales-not-sent-offline")); }));
  }

  void theMenuHandsTheTillOverAndShowsTheGuide() {
    RunningTill till;
    QVERIFY(till.show());
    SaleScreenParts* parts = till.parts();

    // With a count wanted at a shift change, the count comes first;
    // "Not now" leaves the cashier on the till.
    QCoro::connect(parts->actions()->doors().runMenuAction(QStringLiteral("change-cashier")), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("handover-not-now")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-change-cashier"));
    till.ui->click(QStringLiteral("handover-not-now"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("handover-not-now")); }));
    QVERIFY(till.container->read(currentStaffProvider)->value());

    QCoro::connect(parts->actions()->doors().runMenuAction(QStringLiteral("getting-started")), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return till.app->location() == QStringLiteral("/getting-started"); }));
  }

  void theEndOfRemoteSupportIsToldOnceOnTheScreen() {
    RunningTill till;
    auto ended = till.container->read(remoteSupportEndedProvider);
    // Ended before the screen was up: told when it shows.
    ended->set(QStringLiteral("Remote support has ended"));
    QVERIFY(till.show());
    QVERIFY(!ended->value());
    QSignalSpy told(qobject_cast<SaleScreenController*>(till.screen()), &SaleScreenController::toastShown);
    ended->set(QStringLiteral("Remote support has ended"));
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().toString(), QStringLiteral("Remote support has ended"));
    QVERIFY(!ended->value());
  }

  // A line dialog's "check product" opens the product check on that line's
  // product, and closing it leaves the line as it was.
  void aLineDialogsCheckProductOpensTheProductCheck() {
    // The owner may check products without asking anyone.
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    const QString productId = till.firstLine()->product.id;
    awaitTask(till.parts()->lineEditor()->applyEdit(till.firstLine()->id,
                                                    QuantityEdit{.quantity = 1, .checkProduct = true}));
    const QString card = QStringLiteral("price-check-found-") + productId;
    QVERIFY(till.pumpUntil([&] {
      QQuickItem* item = till.ui->find(card);
      return item && item->isVisible();
    }));
    QCOMPARE(till.lineCount(), 1);
  }

  // The Product check tile, a scan, a new price and a stock count typed into
  // the product's card, then Save: the demo shop holds one product edit and
  // one stock count, and the card and the check are gone.
  void aProductCheckSavesAnEditAndACountFromItsCard() {
    // The owner may change products without asking anyone.
    RunningTill till(demoStaff().at(0));
    QVERIFY(till.show());
    SaleScreenParts* parts = till.parts();
    QCoro::connect(parts->actions()->doors().runMenuAction(QStringLiteral("price-check")), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("price-check-input")); }));
    till.ui->click(QStringLiteral("price-check-input"));
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("price-check-product")); }));
    auto* card = qobject_cast<PriceCheckProduct*>(till.find("price-check-product")->property("card").value<QObject*>());
    QVERIFY(card);
    const QString productId = card->shown().id;
    const std::int64_t onHand = till.shop->stockMilli.value(productId, till.shop->stockUnits.value(productId) * 1000);
    const std::int64_t counted = onHand + 5000;
    QVERIFY(till.pumpUntil([&] { return card->editable(); }));

    till.ui->click(QStringLiteral("pf-price"));
    QVERIFY(till.pumpUntil([&] { return card->isEditing(); }));
    till.ui->type(QStringLiteral("199"));
    till.ui->click(QStringLiteral("pf-stock"));
    till.ui->type(QString::number(counted / 1000));
    till.ui->settle();
    QVERIFY(card->canSave());
    till.ui->click(QStringLiteral("pf-save"));

    QVERIFY(till.pumpUntil([&] { return !shown(till.find("price-check-input")); }));
    QVERIFY(!shown(till.find("price-check-product")));
    QCOMPARE(till.shop->editedProductIds, QSet<QString>{productId});
    QCOMPARE(till.shop->drafts.value(productId).pricePence, std::optional<std::int64_t>(199));
    QCOMPARE(till.shop->stockMilli.value(productId), counted);
    QCOMPARE(till.lineCount(), 0);
  }

  // The same through the real dialog over the till's own database: checked
  // by its barcode, given a new price and a stock count, and saved. The
  // database then holds both, each queued once for upload, with one product
  // edit and one stock count journalled.
  void aProductCheckedAndEditedOnTheTillReachesTheDatabaseAndTheUploadQueue() {
    price_check_product::Shop db;
    const auto unowned = [](auto& repository) {
      using Repository = std::remove_reference_t<decltype(repository)>;
      return std::shared_ptr<Repository>(&repository, [](Repository*) {});
    };
    RunningTill till(demoStaff().at(0), [&](ProviderContainer& c) {
      c.overrideWithValue<CatalogueRepository>(catalogueRepositoryProvider, unowned(db.catalogue));
      c.overrideWithValue<StockRepository>(stockRepositoryProvider, unowned(db.realStock));
    });
    QVERIFY(till.show());
    SaleScreenParts* parts = till.parts();
    QCoro::connect(parts->actions()->doors().runMenuAction(QStringLiteral("price-check")), parts, [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("price-check-input")); }));
    till.ui->click(QStringLiteral("price-check-input"));
    till.scan(price_check_product::kBarcode);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("price-check-found-p1")); }));
    auto* card = qobject_cast<PriceCheckProduct*>(till.find("price-check-product")->property("card").value<QObject*>());
    QVERIFY(card);
    QVERIFY(till.pumpUntil([&] { return card->editable(); }));

    till.ui->click(QStringLiteral("pf-price"));
    QVERIFY(till.pumpUntil([&] { return card->isEditing(); }));
    till.ui->settle();
    QVERIFY(till.find("pf-price")->hasActiveFocus());
    till.ui->type(QStringLiteral("135"));
    till.ui->click(QStringLiteral("pf-stock"));
    till.ui->settle();
    till.ui->key(Qt::Key_A, Qt::ControlModifier);
    till.ui->type(QStringLiteral("14"));
    till.ui->settle();
    QVERIFY(card->canSave());
    till.ui->click(QStringLiteral("pf-save"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("price-check-input")); }));

    QCOMPARE(db.product().pricePence, 135);
    QCOMPARE(db.product().onHand, 14);
    QCOMPARE(db.journalled("product_edit"), 1);
    QCOMPARE(db.journalled("stock_count"), 1);
    QCOMPARE(db.queued("site_products"), 1);
    QCOMPARE(db.queued("stock_counts"), 1);
  }
};

QTEST_MAIN(TestSaleScreenWiring)
#include "tst_sale_screen_wiring.moc"
