// The product check on screen: the waiting view with its message line, and
// the "Add product" form filled with what was found, saved with its key.
#include <QTest>

#include "features/product_check/product_check_fixture.h"
#include "support/qml_harness.h"

namespace {

// Draws the check over a bare QML screen and works it with clicks and keys on items found by name.
// Answers and rows are set first; then showProductCheck puts the dialog up and returns a task. The
// task yields the product to sell, or nothing when the dialog is closed, and each test awaits it
// at the end. Texts are polled and the scene is settled before pictures are saved. Reading the
// text of an absent item gives a marker instead of an empty string, so a failed comparison tells
// the two apart.
QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// An item without the property reads as false, so a key that is absent, hidden or lacks the
// property fails the check instead of passing it.
bool acts(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible() && item->property("acts").toBool();
}

// A bare screen for the check to open over.
QQuickItem* screen(QmlHarness& harness, QSize size = QSize(1440, 900)) {
  // A null return means that the scene did not load; callers stop there and print the harness's
  // errors. The item fills the window, so the dialog over it has the whole size to work with.
  if (!harness.load("import QtQuick\nItem { anchors.fill: parent }", {}, size)) return nullptr;
  return qobject_cast<QQuickItem*>(harness.root());
}

// The phases a code goes through, each set up by what the catalogues answer.
enum class Phase { waiting, checking, found, notFound, couldNotCheck, ours, saving };

// Has to run before the dialog is shown, since the lookup starts with it. The waiting phase needs
// no answers because it opens without a code.
void answerFor(Fixture& f, Phase phase) {
  using namespace std::chrono_literals;
  switch (phase) {
    case Phase::waiting:
      break;
    case Phase::checking:
      // The hour is on the fake clock, which stays still in this phase, so the check remains at
      // Checking however long drawing takes.
      f.backend.on("GET", kProductPath).delay(1h).reply(200, envelopeOk(kFoundElsewhere));
      break;
    case Phase::found:
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
      break;
    case Phase::notFound:
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
      f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
      break;
    case Phase::couldNotCheck:
      // Both connections drop without an answer, whereas in the phase above both catalogues answer
      // and know nothing. The chip has to tell these two apart.
      f.backend.on("GET", kProductPath).handle([](const FakeRequest&) { return droppedReply(); });
      f.backend.on("GET", kCommunityPath).handle([](const FakeRequest&) { return droppedReply(); });
      break;
    case Phase::ours:
      // Without the cover the shop's own product would close the check at once and leave no form
      // to look at.
      f.host.cover = true;
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
      break;
    case Phase::saving:
      f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
      // The lookup answers directly so that the form can be saved; only the add is held back,
      // until the test moves the clock by an hour.
      f.backend.on("POST", kProductPath).delay(1h).reply(200, envelopeOk(oursInTheCloud()));
      break;
  }
}

}  // namespace

// Lets the test table carry Phase as a column type. The macro specialises a Qt template, so it
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Phase)

class TestProductCheckView : public QObject {
  Q_OBJECT
 private slots:
  void foundCodeIsShownAsAFilledFormAndSaved() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("POST", kProductPath).reply(200, envelopeOk(oursInTheCloud()));
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, kCode, f.services());
    harness.settle();
    QTRY_COMPARE(textOf(harness, "pf-name"), QStringLiteral("Cola"));
    // The name can be in its box before the layout has come to rest, so the scene settles once
    // more before the other texts are read and the picture is saved.
    harness.settle();
    QCOMPARE(textOf(harness, "pf-title"), QStringLiteral("Add product"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.30"));
    QCOMPARE(textOf(harness, "pf-online-line2"), QStringLiteral("£1.45"));
    QVERIFY(acts(harness, "pf-save"));
    harness.saveScreen(QStringLiteral("product-check-found"));

    harness.click(QStringLiteral("pf-save"));
    // Awaited only after the click, because the dialog's task does not end until the product is
    // saved or the dialog is closed.
    const std::optional<ProductCheckSell> sold = awaitTask(std::move(showing));
    QVERIFY(sold);
    QCOMPARE(sold->packQty, 6);
  }

  void everyPhaseIsDrawnWhole_data() {
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("shown");  // the chip, or the title of the waiting view
    QTest::addColumn<QSize>("size");
    // For the saving phase the expected chip is that of a found code: the form must first be
    // filled and ready before the test presses save.
    const QList<std::tuple<const char*, Phase, QString>> phases{
        {"waiting", Phase::waiting, QStringLiteral("Product check")},
        {"checking", Phase::checking, QStringLiteral("Checking…")},
        {"found", Phase::found, QStringLiteral("Online catalogue")},
        {"not-found", Phase::notFound, QStringLiteral("Not found online")},
        {"could-not-check", Phase::couldNotCheck, QStringLiteral("Can’t check right now")},
        {"ours", Phase::ours, QStringLiteral("Already in your products")},
        {"saving", Phase::saving, QStringLiteral("Online catalogue")}};
    for (const QSize size : {QSize(1440, 900), QSize(1024, 768)}) {
      for (const auto& [name, phase, shown] : phases) {
        // The row name joins phase and window width, for example found-1024. The height is not in
        // it, so sizes added here need different widths to keep the names apart.
        const QByteArray row = QByteArray(name) + '-' + QByteArray::number(size.width());
        QTest::newRow(row.constData()) << phase << shown << size;
      }
    }
  }

  void everyPhaseIsDrawnWhole() {
    QFETCH(Phase, phase);
    QFETCH(QString, shown);
    QFETCH(QSize, size);
    Fixture f;
    answerFor(f, phase);
    QmlHarness harness;
    QQuickItem* over = screen(harness, size);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, phase == Phase::waiting ? QString() : kCode, f.services());
    harness.settle();
    if (phase == Phase::waiting) {
      QCOMPARE(textOf(harness, "product-check-title"), shown);
      QVERIFY(harness.find("dialog-close")->isVisible());
    } else {
      // Allows more than the macro's usual five seconds, as the phase with dropped connections has
      // failed requests to get through first.
      QTRY_COMPARE_WITH_TIMEOUT(textOf(harness, "pf-chip"), shown, 10000);
      QCOMPARE(textOf(harness, "pf-title"), QStringLiteral("Add product"));
    }
    if (phase == Phase::saving) {
      harness.click(QStringLiteral("pf-save"));
      QTRY_COMPARE(harness.find("pf-save")->property("label").toString(), QStringLiteral("Saving…"));
    }
    harness.settle();
    // The design space is drawn whole inside the window.
    QQuickItem* dialog = harness.find("product-check-dialog");
    QVERIFY(dialog);
    // Mapped to the scene so that any scaling of the dialog is included; its own width and height
    // would not show whether it sticks out of the smaller window.
    const QRectF drawn = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(drawn));
    // The row name goes into the file name, so the pictures of different phases and sizes do not
    // overwrite each other.
    harness.saveScreen(QStringLiteral("product-check-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    if (phase == Phase::saving) {
      // The add is waited for to its end, so its timers must be running
      // before the clock moves on.
      QTRY_COMPARE(f.posts(), 1);
      f.clock.advance(std::chrono::hours(1));
      // A saved product gives the task a value; the closed dialogs in the other branch must give
      // none.
      QVERIFY(awaitTask(std::move(showing)));
    } else {
      harness.click(phase == Phase::waiting ? QStringLiteral("dialog-close") : QStringLiteral("pf-close"));
      QVERIFY(!awaitTask(std::move(showing)));
    }
  }

  // The panel under the form: staff's differing name in the online details,
  // taken from there with a tap; then the check key's grid in its place.
  void panelShowsTheDetailsThenTheChecksGrid() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.backend.on("GET", kOnlinePath).reply(200, envelopeOk(json("{'rrpPence':145,'confidence':90,'level':'high'}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, kCode, f.services());
    QTRY_COMPARE(textOf(harness, "pf-name"), QStringLiteral("Cola"));
    harness.settle();
    // No panel yet, because the name in the form still equals the one found.
    QVERIFY(!harness.find("online-details"));

    harness.click(QStringLiteral("pf-name"));
    // Selects the whole name, so that typing replaces Cola instead of adding to it.
    harness.key(Qt::Key_A, Qt::ControlModifier);
    harness.type(QStringLiteral("Diet cola"));
    QTRY_VERIFY(harness.find("od-use-name"));
    harness.settle();
    harness.saveScreen(QStringLiteral("product-check-online-details"));
    harness.click(QStringLiteral("od-use-name"));
    QTRY_COMPARE(textOf(harness, "pf-name"), QStringLiteral("Cola"));

    harness.click(QStringLiteral("pf-check"));
    QTRY_VERIFY(harness.find("cb-results"));
    QVERIFY(!harness.find("online-details"));
    harness.settle();
    harness.saveScreen(QStringLiteral("product-check-results"));
    harness.click(QStringLiteral("pf-close"));
    QVERIFY(!awaitTask(std::move(showing)));
  }

  // With no box focused, a scan of another code goes to the sale behind the
  // check, and a repeat of the code being checked is swallowed.
  void scansOutsideTheBoxesGoToTheSale() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, kCode, f.services());
    QTRY_COMPARE(textOf(harness, "pf-name"), QStringLiteral("Cola"));
    harness.settle();
    // Makes sure the test starts from the right state: with the name box focused, the digits would
    // be typed into it.
    QVERIFY(!harness.find("pf-name")->hasActiveFocus());
    harness.type(kCode);
    harness.key(Qt::Key_Return);
    harness.type(QStringLiteral("5000000000017"));
    // The first scan ends with Return and the second with the keypad's Enter, so both keys must
    // close a scan.
    harness.key(Qt::Key_Enter);
    QTRY_COMPARE(f.host.scans, QStringList{QStringLiteral("5000000000017")});
    // The name is unchanged, so none of the scanned digits leaked into the form.
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("Cola"));
    harness.click(QStringLiteral("pf-close"));
    QVERIFY(!awaitTask(std::move(showing)));
  }

  // A code typed into the waiting view belongs to a product that is switched off on the till. The
  // reason must appear on the message line, and the dialog must stay open until it is closed by
  // hand.
  void waitingViewSaysWhyACodeCannotBeSold() {
    Fixture f;
    f.tillDb.keepRows(parse("{'products':[{'id':'p2','name':'Old crisps','barcode':'5000000000024','active':0}]}"));
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, QString(), f.services());
    harness.settle();
    QCOMPARE(textOf(harness, "product-check-title"), QStringLiteral("Product check"));
    // The box has the focus without a click, so a code can be entered as soon as the view is up.
    QVERIFY(harness.find("product-check-barcode")->hasActiveFocus());
    harness.type(QStringLiteral("5000000000024"));
    harness.key(Qt::Key_Return);
    QTRY_COMPARE(textOf(harness, "product-check-prompt"),
                 QStringLiteral("Old crisps isn’t for sale right now. Ask a manager."));
    harness.settle();
    harness.saveScreen(QStringLiteral("product-check-not-for-sale"));

    harness.click(QStringLiteral("dialog-close"));
    QVERIFY(!awaitTask(std::move(showing)));
  }

  // The waiting view's barcode box takes what every barcode box takes:
  // digits only, at most 18 of them.
  void waitingBarcodeBoxKeepsABarcodeShape_data() {
    // The letters row also mixes in a space and a hyphen, and the digits around them close up to
    // 5012345. The long row types 22 digits and keeps the first 18, not the last.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters and spaces dropped") << "50 12a34-5" << "5012345";
    QTest::newRow("cut at 18 digits") << "1234567890123456789012" << "123456789012345678";
  }
  void waitingBarcodeBoxKeepsABarcodeShape() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Fixture f;
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, QString(), f.services());
    harness.settle();
    QVERIFY(harness.find("product-check-barcode")->hasActiveFocus());
    harness.type(typed);
    harness.settle();
    QCOMPARE(textOf(harness, "product-check-barcode"), shown);
    harness.click(QStringLiteral("dialog-close"));
    QVERIFY(!awaitTask(std::move(showing)));
  }
};

// Unlike the tests of the state alone, these need a GUI application, because they draw real
// windows and send them clicks and keys.
QTEST_MAIN(TestProductCheckView)
#include "tst_product_check_view.moc"
