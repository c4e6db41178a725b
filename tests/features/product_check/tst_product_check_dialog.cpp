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

#include "features/product_check/product_check_fixture.h"

using namespace std::chrono_literals;

// Each test scripts the cloud's answers, opens a check on a barcode and drives it as staff would.
// It then reads the check's state and what the check left behind: requests sent, products on the
// till, quick adds, stock counts and toasts. Each test has a Fixture of its own, so no answers,
// rows or clock time carry over. Answers and rows are mostly set before the check opens; those put
// in later stand for changes made meanwhile. Delayed replies wait until the fixture's clock is
// moved, while the QTRY macros only give the event loop real time to catch up.
class TestProductCheckDialog : public QObject {
  Q_OBJECT
 private slots:
  // The straight way through: the lookup fills name and price, save posts them, and the product in
  // the cloud's answer becomes the result. That product brings the pack quantity of 6 with it.
  void codeFoundOnlineIsAddedThroughTheCloudAndSoldWithItsPack() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    // Read directly after opening, before the event loop has delivered the reply. A wait placed
    // before these lines would let the check run past this state.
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

    // Stock typed into the form makes save record a stock count too: the text 12 comes back as one
    // count with 12 counted.
    check.setStockText(QStringLiteral("12"));
    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(check.result()->packQty, 6);
    QCOMPARE(f.posts(), 1);
    // The lookup and the add use the same path and differ only in method, so the last request
    // there is the add once the save has finished. The price goes out in pence: 1.30 in the box is
    // 130 in the body.
    const OrderedJson body = f.backend.requestsTo(kProductPath).last().json();
    QCOMPARE(body.value("actorId", ""), "u1");
    QCOMPARE(body.value("pricePence", 0), 130);
    QCOMPARE(f.quickAdds(), 1);
    QCOMPARE(f.stock.counts.size(), 1);
    QCOMPARE(f.stock.counts.first().counted, 12);
    QVERIFY(f.host.toasts.isEmpty());
  }

  // The online selling price of 145 pence is only offered beside the suggested 130. It reaches the
  // price box when staff take it, and taking it asks once for someone who may add products.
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
    // Taking the price passes through the approval first, so the box is waited for instead of
    // being read at once.
    QTRY_COMPARE(check.priceText(), QStringLiteral("1.45"));
    QCOMPARE(f.host.quickAdd.asked, 1);
    QCOMPARE(check.onlineBar().value("button").toString(), QStringLiteral("Applied"));
    QVERIFY(!check.onlineBar().value("buttonEnabled").toBool());

    check.pickSoldBy(true);  // weighed goods have no price per item online
    QVERIFY(check.onlineBar().isEmpty());
  }

  // A row holds the text typed, the text the box then shows and the pence behind it. The box keeps
  // the digits and reads the last two as pence, so 1.3 becomes 13 and shows as 0.13, not 1.30.
  // Seven digits are one more than the box takes; as it held nothing before, it stays empty.
  void typedPriceIsReadAsPenceWithTwoImpliedDecimals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("pence");  // 0: no price
    QTest::newRow("digits") << "130"
                            << "1.30" << qint64(130);
    QTest::newRow("a typed point is only a separator") << "1.3"
                                                       << "0.13" << qint64(13);
    QTest::newRow("leading zeros") << "0005"
                                   << "0.05" << qint64(5);
    QTest::newRow("only zero") << "0"
                               << "" << qint64(0);
    QTest::newRow("letters") << "abc"
                             << "" << qint64(0);
    QTest::newRow("seven digits keep the last price") << "1234567"
                                                      << "" << qint64(0);
  }
  void typedPriceIsReadAsPenceWithTwoImpliedDecimals() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(qint64, pence);
    Fixture f;
    // The lookup stays unanswered, so no suggested price can land in the box and be mistaken for
    // the typed one.
    f.backend.on("GET", kProductPath).hang();
    ProductCheckDialogState& check = f.open();
    check.setPriceText(typed);
    QCOMPARE(check.priceText(), shown);
    QCOMPARE(check.price().value_or(0), pence);
    // True for the rows without a price as well: the flag says that staff touched the box, not
    // that the box holds a valid price.
    QVERIFY(check.priceTyped());
  }

  // A price from the cloud goes into the price box only as typed digits
  // would: not below a penny (a minus sign is no separator to drop) and not
  // more than six digits.
  void aPriceFromTheCloudPassesThePriceBoxRules_data() {
    // The last two rows lie on both sides of the limit. 999999 pence still fits and shows as
    // 9999.99, while 1234567 is left out whole rather than cut to its first six digits.
    QTest::addColumn<qint64>("suggested");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a price") << qint64(130) << "1.30";
    QTest::newRow("negative") << qint64(-130) << "";
    QTest::newRow("nothing") << qint64(0) << "";
    QTest::newRow("six digits") << qint64(999999) << "9999.99";
    QTest::newRow("seven digits") << qint64(1234567) << "";
  }
  void aPriceFromTheCloudPassesThePriceBoxRules() {
    QFETCH(qint64, suggested);
    QFETCH(QString, shown);
    Fixture f;
    OrderedJson found = json("{'found':false,'catalogue':'online','item':{'name':'Cola','categoryId':'c1'}}");
    found["suggestedPence"] = suggested;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(found));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    QCOMPARE(check.priceText(), shown);
    // Text and value must be empty together: a suggestion that is turned down leaves no price at
    // all, not a zero that could be saved.
    QCOMPARE(check.price().has_value(), !shown.isEmpty());
  }

  // When the product path answers that it found nothing, the check goes on to the community path.
  // The price comes from there as rrpPence, so 99 shows as 0.99, and the name and category sit
  // under details.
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
    // Nothing is entered by hand here. The community's details are enough to save, and the add
    // still goes through the cloud with a single POST.
    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(f.posts(), 1);
  }

  // The hint leads staff through what is still lacking, in the order name, category, price. With
  // all three in place, save adds the product in the till's own database with a pack quantity of 1
  // and sends no POST.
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
    // The edit sets just the department, and keep leaves the other fields alone: the name entered
    // before is still there in the result.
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
    QCOMPARE(f.host.quickAdd.asked, 1);
  }

  // The lookup finds Cola at first, and from then on connections drop, for the add as well as for
  // later lookups. Save then adds the found details on the till. The pack quantity is 1, since the
  // 6 is known only from the cloud's own product, and staff get no message.
  void cloudOutOfReachAddsOnTheTill() {
    Fixture f;
    lookUps(f, kFoundElsewhere, [] { return droppedReply(); });
    f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();
    // The way to the till's own add leads through failed requests, so the wait is longer than the
    // macro's usual five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(check.finished(), 10000);
    QCOMPARE(check.result()->packQty, 1);
    QCOMPARE(check.result()->product.name, QStringLiteral("Cola"));
    QCOMPARE(f.productsWithCode(), 1);
    QCOMPARE(f.quickAdds(), 1);
    QVERIFY(check.prompt().isEmpty());
  }

  // The POST is cut without an answer, but a later lookup reports the product as the shop's. The
  // save therefore ends with the cloud's p9 and its pack of 6 instead of adding a second product
  // here. With the cloud out of reach that lookup fails too, and only then does the till add its
  // own.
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

  // The cloud takes longer than its usual limit to add the product: the till
  // waits for the answer, still "Saving…", instead of adding one of its own,
  // so the barcode ends as the cloud's one product.
  void aSlowCloudAddIsWaitedForAndMakesOneProduct() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).delay(18s).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();
    QTRY_COMPARE(f.posts(), 1);
    // The clock moves only after the POST has arrived, because time passed before a delay starts
    // does not count towards it. 13 seconds are still inside the delay of 18; the 6 that follow
    // make 19 and let the reply out.
    f.clock.advance(13s);
    QVERIFY(check.saving());
    QCOMPARE(check.saveLabel(), QStringLiteral("Saving…"));
    f.clock.advance(6s);
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(f.productsWithCode(), 1);
    QCOMPARE(f.quickAdds(), 1);
  }

  // A 502 is an answer and not a lost connection, so save stops with a message and does not fall
  // back to the till's own add. The second save learns from a lookup that the shop now has the
  // product and finishes with it, which leaves the number of POSTs at one.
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
    // Nothing may be on the till at this point. Whether the cloud made the product is still open,
    // and one added here could turn out to be its double.
    QCOMPARE(f.productsWithCode(), 0);

    check.save();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(f.posts(), 1);
    QCOMPARE(f.productsWithCode(), 1);
  }

  // Staff typed 1.20, but the cloud answers with a product that was there already, at 150 pence.
  // It is sold with the toast about the price. Since nothing was added, there is no quick add, and
  // the typed stock of 4 is not recorded as a count.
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

  // An in-store code ends as missed by nobody without a single request. The chip stays empty,
  // since it tells how an online lookup went and there was none.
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
    // This stands for the answer to the approval question: a person means approved by that person,
    // and an empty value means refused.
    f.host.quickAdd.approves = approved ? std::optional(person("m1", "Alex Manager")) : std::nullopt;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    check.save();  // nothing changed: found details taken as they are
    // Read with no wait after save, so the question has to be put before anything is sent to the
    // cloud.
    QCOMPARE(f.host.quickAdd.asked, 1);
    if (approved) {
      QTRY_VERIFY(check.finished());
      // The add goes out under the id of the person who approved, m1, where the plain add in the
      // first test goes out under u1.
      QCOMPARE(f.backend.requestsTo(kProductPath).last().json().value("actorId", ""), "m1");
      QCOMPARE(check.approver()->id, QStringLiteral("m1"));
    } else {
      // Gives events already queued a turn, so that a save started in spite of the refusal would
      // show in the checks below.
      QTest::qWait(0);
      QVERIFY(!check.finished());
      QVERIFY(!check.saving());
      QCOMPARE(f.posts(), 0);
    }
  }

  // The add forms fill the PLU box with the next free PLU: that PLU is the
  // one saved, whichever way the product is added.
  void theProposedPluIsThePluSaved_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("through the cloud") << "cloud";
    QTest::newRow("nobody knows the code") << "nobody";
    QTest::newRow("cloud out of reach") << "offline";
  }
  void theProposedPluIsThePluSaved() {
    QFETCH(QString, way);
    Fixture f;
    // 1000 and 1001 are taken, so the proposal is 1002, which the box shows filled up to six
    // digits as 001002. The rows hold theirs without zeros, so finding a free PLU must not depend
    // on how the number is written.
    f.tillDb.keepRows(
        parse("{'products':["
              "{'id':'h0','name':'Apples','plu_code':'1000','active':1},"
              "{'id':'h1','name':'Pears','plu_code':'1001','active':1}]}"));
    if (way == QLatin1String("nobody")) {
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
      f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    } else if (way == QLatin1String("cloud")) {
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
      f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    } else {
      lookUps(f, kFoundElsewhere, [] { return droppedReply(); });
      f.backend.on("POST", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
    }
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(!check.waiting());
    // The proposal gets a wait of its own, because the end of the lookup does not tell whether the
    // PLU has reached the box yet.
    QTRY_COMPARE(check.pluText(), QStringLiteral("001002"));
    if (way == QLatin1String("nobody")) {
      check.setNameText(QStringLiteral("Lemonade"));
      check.keep(ProductEdit{.departmentId = QStringLiteral("c1")});
      check.setPriceText(QStringLiteral("1.10"));
    }
    check.save();
    QTRY_VERIFY_WITH_TIMEOUT(check.finished(), 10000);
    if (way == QLatin1String("cloud")) {
      const OrderedJson body = f.backend.requestsTo(kProductPath).last().json();
      QCOMPARE(body.value("pluCode", ""), "001002");
      // No other product holds 001002, so the request must not ask for a move.
      QVERIFY(!body.contains("movePlu"));
    } else {
      // Both ways that end on the till must keep the padded text, in the result and in the stored
      // row; the query compares the PLU with its zeros.
      QCOMPARE(check.result()->product.pluCode, std::optional(QStringLiteral("001002")));
      QCOMPARE(f.tillDb.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE barcode = ? AND plu_code = ?"),
                              {kCode, QStringLiteral("001002")}),
               1);
    }
  }

  // Another product took the proposed PLU after the box was filled: the cloud
  // is asked to move it from that product.
  void aProposedPluTakenMeanwhileIsCheckedAgainAtSave() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    // With no products on the till, the proposal starts at 1000.
    QTRY_COMPARE(check.pluText(), QStringLiteral("001000"));
    // The row goes in between the proposal and the save, so only a look made at save can notice
    // it. It says 1000 where the box says 001000, and the two must still count as the same PLU.
    f.tillDb.keepRows(parse("{'products':[{'id':'h0','name':'Apples','plu_code':'1000','active':1}]}"));
    check.save();
    QTRY_VERIFY(check.finished());
    const OrderedJson body = f.backend.requestsTo(kProductPath).last().json();
    QCOMPARE(body.value("pluCode", ""), "001000");
    QCOMPARE(body.value("movePlu", false), true);
  }

  // On the till's own add a taken PLU is not moved to the new product, as it is in an add through
  // the cloud. Save stops with a message and adds nothing. The form could be saved before the
  // other row came in, so canSave alone does not settle that the PLU is free.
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

  // The cloud's answer comes in while the approval question lies over the check. The check must
  // not close beneath it, so it only notes the shop's product, says so in the chip and leaves the
  // end to Save.
  void shopsProductFoundUnderAnApprovalIsSoldBySave() {
    Fixture f;
    f.backend.on("GET", kProductPath).delay(1s).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    // A held question stays open until its gate is opened, which keeps the check in approving
    // while the answer arrives.
    f.host.quickAdd.held = true;
    auto ensuring = check.ensure();
    QVERIFY(check.approving());
    // Set before the clock lets the delayed answer out, since an uncovered check would close
    // itself on that answer.
    f.host.cover = true;
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    f.clock.advance(1s);
    QTRY_VERIFY(check.ours().has_value());
    QVERIFY(!check.finished());
    QCOMPARE(check.chip(), QStringLiteral("Already in your products"));

    f.host.quickAdd.gate.open();
    f.host.cover = false;
    QTRY_VERIFY(!check.approving());
    QVERIFY(check.canSave());
    // No wait is needed after this save: the product is known already, so the result is there when
    // the call returns.
    check.save();
    QVERIFY(check.finished());
    QCOMPARE(check.result()->product.id, QStringLiteral("p9"));
    QCOMPARE(check.result()->packQty, 6);
  }

  // The counterpart to the covered check: with nothing lying over it, the shop's own product ends
  // the check without a save, and its pack quantity comes along.
  void shopsProductFoundUncoveredClosesAtOnce() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.finished());
    QCOMPARE(check.result()->packQty, 6);
    QCOMPARE(f.host.shown, 1);
  }

  // Only the price differs between the rows: a typed 2.50 stays, while an untouched box takes the
  // suggested 130 pence as 1.30. Name, category, PLU and stock stay as staff set them in both.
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
    // This first answer comes from the details kept on the till, while the cloud's reply is held
    // back for a second. The fromOnline flag tells the two answers apart, and the price box is
    // empty because the kept details have none.
    QTRY_VERIFY(check.answered());
    QVERIFY(!check.fromOnline());
    QCOMPARE(check.priceText(), QString());

    // Staff's entries go in between the two answers. Name and category differ from the kept ones,
    // so a field overwritten by the newer answer would show.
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
    // Stock is held in thousandths, so the 3 typed becomes 3000.
    QCOMPARE(check.draft()->stockMilli, std::optional<std::int64_t>(3000));
    QCOMPARE(check.priceText(), price);
  }

  // Running a check and taking a value from it have different rules. The run fills the empty name
  // and category without asking anyone, but the price goes in only with an approval. After a
  // refusal the box stays empty and does not count as typed.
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
    // The answer names its category in words, Soft Drinks, and the draft must end with the
    // department id c1. The departments have to be loaded before the check runs for that match to
    // be possible.
    QTRY_VERIFY(!check.departments().isEmpty());
    check.check(QStringLiteral("online"));
    // Not being busy is also true before a check has begun, so the wait asks for the online side's
    // answer as well.
    QTRY_VERIFY(!check.checks().busy() && check.checks().answerOf(kOnlineSide));
    QCOMPARE(check.nameText(), QStringLiteral("Cola"));
    QCOMPARE(check.draft()->category, std::optional<QString>("c1"));
    QCOMPARE(check.chipTone(), QStringLiteral("good"));
    QVERIFY(!check.results().isEmpty());
    QCOMPARE(f.host.quickAdd.asked, 0);

    f.host.quickAdd.approves = approved ? f.host.cashier : std::nullopt;
    check.takeResult(kOnlineSide, QStringLiteral("price"));
    QTRY_COMPARE(f.host.quickAdd.asked, 1);
    QTRY_COMPARE(check.priceText(), price);
    // A price taken from the results counts as staff's own choice from then on, just like one
    // typed in.
    QCOMPARE(check.priceTyped(), approved);
  }

  // The check key (and the barcode pad's key that runs it) is offered only
  // where the shop checks online and this product may be asked about.
  void formOffersTheCheckOnlyWhereTheCodeMayGoOnline_data() {
    // The first row meets every condition, and each later row breaks one of them: the shop's
    // setting, the way the product is sold, or the kind of code.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("checksOn");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("product barcode") << kCode << true << false << true;
    QTest::newRow("shop checks off") << kCode << false << false << false;
    QTest::newRow("weighed") << kCode << true << true << false;
    QTest::newRow("in-store code") << "0212345678901" << true << false << false;
  }
  void formOffersTheCheckOnlyWhereTheCodeMayGoOnline() {
    QFETCH(QString, code);
    QFETCH(bool, checksOn);
    QFETCH(bool, weighed);
    QFETCH(bool, offered);
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    ProductCheckServices services = f.services();
    // The setting has to be in the services before the state is built from them, so this test
    // constructs the check itself instead of opening it through the fixture.
    services.onlineChecksOn = checksOn;
    ProductCheckDialogState check(code, services);
    auto starting = check.start();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    // Chosen after the lookup has ended, so the key must also vanish from a form that was already
    // offering it.
    if (weighed) check.pickSoldBy(true);
    ProductFormController& form = *check.form();
    QCOMPARE(form.check() != nullptr, offered);
    QCOMPARE(form.barcodeKey().value("tone").toString(), offered ? QStringLiteral("go") : QStringLiteral("next"));
    QCOMPARE(form.title(), QStringLiteral("Add product"));
    QVERIFY(form.notInTill());
    // The chip follows the key: where the code may not go online, the form does not say that it
    // was not found there.
    QCOMPARE(form.chip(), offered ? QStringLiteral("Not found online") : QString());
    QCOMPARE(form.priceLabel(), weighed ? QStringLiteral("Price per 100g") : QStringLiteral("Selling price"));
  }

  // Staff's name against the found one shows in the details panel; taking
  // the online value marks the box as taken and puts the found name back. A
  // check run from the form then shows its grid in the panel's place.
  void detailsPanelGivesWayToTheChecksGrid() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("GET", kOnlinePath).reply(200, envelopeOk(json("{'rrpPence':145,'confidence':90,'level':'high'}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(check.answered());
    ProductFormController& form = *check.form();
    // As long as the form agrees with what was found there is no panel, and the online price is
    // shown in the form's own bar.
    QCOMPARE(check.panelKind(), QString());
    QVERIFY(form.online().value("shown").toBool());

    form.typeName(QStringLiteral("Diet cola"));
    QCOMPARE(check.panelKind(), QStringLiteral("details"));
    // Only fields that differ get a row. Category and price are still as found, so the name is the
    // single one.
    const QVariantList rows = check.details().value("rows").toList();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toMap().value("online").toString(), QStringLiteral("Cola"));
    QVERIFY(!form.nameApplied());

    check.chooseDetail(QStringLiteral("name"), true);
    QTRY_VERIFY(form.nameApplied());
    QCOMPARE(form.name(), QStringLiteral("Cola"));
    QCOMPARE(f.host.quickAdd.asked, 1);
    // Turning the choice back restores Diet cola, so the typed name has to be remembered while the
    // online one fills the box.
    check.chooseDetail(QStringLiteral("name"), false);
    QTRY_VERIFY(!form.nameApplied());
    QCOMPARE(form.name(), QStringLiteral("Diet cola"));

    check.checkButton()->run(QStringLiteral("online"));
    QTRY_VERIFY(!check.checks().busy() && check.checks().answerOf(kOnlineSide));
    // The grid takes over from the form's online price bar as well, so the same price is not
    // offered in two places.
    QCOMPARE(check.panelKind(), QStringLiteral("results"));
    QVERIFY(check.details().isEmpty());
    QVERIFY(!form.online().value("shown").toBool());
  }

  // The lookup still ends as missed by nobody, since the product path did answer and the
  // community's error does not change that. Only the check run afterwards, with both of its sides
  // failing, sets the message.
  void checkThatFailsEverywhereSaysSo() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(500, envelopeError(QStringLiteral("internal"), QStringLiteral("Boom")));
    f.backend.on("GET", kOnlinePath).reply(500, envelopeError(QStringLiteral("internal"), QStringLiteral("Boom")));
    ProductCheckDialogState& check = f.open();
    QTRY_COMPARE(check.missed(), std::optional(Missed::nobody));
    check.check(QStringLiteral("both"));
    QTRY_COMPARE(check.prompt(), ProductChecks::kAllFailedWords);
  }

  // "Decline 09" is a rule of shops in GB: the form offers it only there, or
  // on a till that does not know its country yet.
  void theIdChecksOfferedFollowTheShopsCountry_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("decline09");
    QTest::newRow("GB") << "GB" << true;
    QTest::newRow("not known") << "" << true;
    QTest::newRow("Ireland") << "IE" << false;
  }
  void theIdChecksOfferedFollowTheShopsCountry() {
    QFETCH(QString, country);
    QFETCH(bool, decline09);
    Fixture f;
    // Set before opening. The form is then read without a wait, because the ID checks it offers do
    // not depend on the lookup, which hangs here.
    f.country = country;
    f.backend.on("GET", kProductPath).hang();
    ProductCheckDialogState& check = f.open();
    QCOMPARE(offersDecline09(*check.form()), decline09);
  }

  void scansGoOnToTheSaleExceptTheCodeBeingChecked() {
    Fixture f;
    f.backend.on("GET", kProductPath).hang();
    ProductCheckDialogState& check = f.open();
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    // Feeds a code key by key and closes it with enter, as a scanner does; the check has to take
    // each key. The two seconds afterwards keep the next scan apart from this one.
    auto scan = [&](const QString& code) {
      for (const QChar c : code) QVERIFY(check.onKey(CheckKey{.character = QString(c)}));
      QVERIFY(check.onKey(CheckKey{.enter = true}));
      f.clock.advance(2s);
    };
    scan(kCode);
    // The keys were taken and yet no scan was passed on: the code being checked is swallowed, not
    // left for another handler.
    QVERIFY(f.host.scans.isEmpty());
    scan(QStringLiteral("5000000000017"));
    QCOMPARE(f.host.scans, QStringList{"5000000000017"});
    // Keys typed into a text box, released keys and repeats are not the check's.
    QVERIFY(!check.onKey(CheckKey{.character = QStringLiteral("5"), .inTextBox = true}));
    QVERIFY(!check.onKey(CheckKey{.down = false, .character = QStringLiteral("5")}));
    QVERIFY(!check.onKey(CheckKey{.repeat = true, .character = QStringLiteral("5")}));
  }

  // Opened without a code, the check has no draft and waits for one. A product on sale at the till
  // ends it directly, while one that is not for sale gives a message and leaves the view open for
  // the next code.
  void codeEnteredInTheWaitingView() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'products':["
              "{'id':'p1','name':'Beans','barcode':'5000000000017','active':1,'price_pence':90},"
              "{'id':'p2','name':'Old crisps','barcode':'5000000000024','active':0}]}"));
    ProductCheckDialogState& check = f.open(QString());
    QVERIFY(!check.hasDraft());

    // Five digits open no draft and bring up no message either.
    auto entering = check.barcodeEntered(QStringLiteral("12345"));
    QVERIFY(!check.hasDraft());
    QVERIFY(check.prompt().isEmpty());

    check.setCodeText(QStringLiteral("5000000000024"));
    // The spaces around the code must not prevent the match with the stored barcode. The box is
    // emptied after the refusal, so the next code does not run on from this one.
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

// An event loop without a GUI is enough, as the state is tested without a window. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProductCheckDialog)
#include "tst_product_check_dialog.moc"
