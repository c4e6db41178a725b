// The three orvik looks drawn side by side: the same sale screen (keys,
// lines and totals) in the classic, plain and modern looks, saved to
// test-screens for review, with checks on what each one shows.
#include <QFile>
#include <QTest>

#include "keelson/format/money.h"
#include "support/qml_harness.h"
#include "support/test_paths.h"

namespace {
QByteArray screenFile(const QString& name) {
  QFile file(testSourcePath(QStringLiteral("tests/keelson/widgets/orvik/") + name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The texts of every visible Text item under `item`, depth first.
QStringList shownTexts(QQuickItem* item) {
  QStringList texts;
  if (!item || !item->isVisible()) return texts;
  if (item->inherits("QQuickText")) texts.append(item->property("text").toString());
  const auto children = item->childItems();
  for (QQuickItem* child : children) texts += shownTexts(child);
  return texts;
}

QList<QQuickItem*> itemsUnder(QQuickItem* item) {
  QList<QQuickItem*> items;
  const auto children = item->childItems();
  for (QQuickItem* child : children) items += QList<QQuickItem*>{child} + itemsUnder(child);
  return items;
}

// Where the item named `name` stands in the window.
QRectF sceneRect(const QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// The colour of the window at a point inside `item`, `dx` and `dy` from its
// top left corner.
QColor colourAt(const QImage& screen, QQuickItem* item, double dx, double dy) {
  const QPointF at = item->mapToScene(QPointF(dx, dy));
  return screen.pixelColor(at.toPoint());
}

// Colours within a few steps of each other: gradients and antialiasing
// shift a channel or two.
bool alike(const QColor& a, const QColor& b) {
  const bool close =
      std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
  if (!close) qWarning() << a << "is not like" << b;
  return close;
}
}  // namespace

class TestOrvikScreens : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetCurrencyForTests(); }

  void eachLookDrawsTheSaleScreen_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QColor>("selectedRow");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QColor>("drinksBottom");
    QTest::newRow("classic") << "orvikClassic"
                             << "12.50"
                             << "Del"
                             << "X" << QColor(0x1C, 0x4F, 0xB0) << "Qty"
                             << "Customer"
                             << "SAM PATEL" << QColor(0x27, 0x5A, 0xA9);
    QTest::newRow("plain") << "orvik"
                           << "£12.50"
                           << ""
                           << "\u00D7" << QColor(0x1F, 0x62, 0xDC) << "QTY"
                           << "CUSTOMER"
                           << "Sam Patel" << QColor(0x2A, 0x62, 0xB8);
    QTest::newRow("modern") << "orvikModern"
                            << "£12.50"
                            << ""
                            << "\u00D7" << QColor(0xF4, 0xF3, 0xF0) << "QTY"
                            << "CUSTOMER"
                            << "Sam Patel" << QColor(0x2A, 0x62, 0xB8);
  }
  void eachLookDrawsTheSaleScreen() {
    QFETCH(QString, look);
    QFETCH(QColor, drinksBottom);
    QmlHarness harness;
    QVERIFY2(harness.load(screenFile(QStringLiteral("sale_screen.qml")), {{QStringLiteral("look"), look}}),
             qPrintable(harness.errors()));
    const QImage screen = QImage(harness.saveScreen(QStringLiteral("orvik-sale-") + look));
    QVERIFY(!screen.isNull());

    // Totals: the classic look drops the pound sign from TOTAL only.
    QTEST(textOf(harness.find(QStringLiteral("total-value"))), "total");
    QCOMPARE(textOf(harness.find(QStringLiteral("left-to-pay"))), QStringLiteral("£5.50"));
    QVERIFY(!harness.find(QStringLiteral("change-due")));
    QCOMPARE(textOf(harness.find(QStringLiteral("tendered"))), QStringLiteral("£7.00"));

    // Keypad: fifteen keys, the red row speaking the look.
    QQuickItem* back = harness.find(QStringLiteral("pad-back"));
    QVERIFY(back);
    QStringList faces;
    for (const QString& id : {QStringLiteral("pad-back"), QStringLiteral("pad-times")}) {
      QQuickItem* key = harness.find(id);
      QVERIFY(key);
      faces.append(key->property("entry").toMap().value(QStringLiteral("face")).toString());
    }
    QTEST(faces.at(0), "back");
    QTEST(faces.at(1), "times");
    for (const char* id : {"pad-0", "pad-00", "pad-.", "pad-clear"})
      QVERIFY2(harness.find(QString::fromLatin1(id)), id);

    // Lines: headings in the look's case, the selected row in its colours.
    QTEST(shownTexts(harness.find(QStringLiteral("orvik-lines-heading"))).first(), "heading");
    QQuickItem* selected = harness.find(QStringLiteral("orvik-line-2"));
    QTEST(colourAt(screen, selected, 8, 4), "selectedRow");
    QCOMPARE(harness.find(QStringLiteral("orvik-line-1"))->height(), 68.0);
    QCOMPARE(selected->height(), 50.0);
    QQuickItem* waiting = harness.find(QStringLiteral("orvik-line-3"));
    QVERIFY(shownTexts(waiting).contains(QStringLiteral("Enter price")));
    QVERIFY(shownTexts(waiting).contains(QStringLiteral("\u2013")));
    QCOMPARE(colourAt(screen, waiting, 8, waiting->height() / 2), QColor(0xFF, 0xE0, 0x8A));
    QCOMPARE(colourAt(screen, waiting, 0, waiting->height() / 2), QColor(0xD9, 0x96, 0x0F));

    // Search row and status line.
    QTEST(shownTexts(harness.find(QStringLiteral("orvik-quantity"))->parentItem()).first(), "customer");
    QCOMPARE(textOf(harness.find(QStringLiteral("orvik-quantity"))), QStringLiteral("2 \u00D7"));
    QQuickItem* staff = harness.find(QStringLiteral("status-segment-0"));
    QVERIFY(staff);
    QTEST(staff->property("text").toString(), "staff");
    QVERIFY(harness.find(QStringLiteral("training-mode-label")));
    QVERIFY(harness.find(QStringLiteral("status-printer")));

    // Department keys: one per department, dark words on every colour.
    for (const char* id : {"dairy", "bakery", "grocery", "drinks", "news", "tobacco"})
      QVERIFY(harness.find(QStringLiteral("department-key-") + QString::fromLatin1(id)));
    // A department's own colour fills its key; the classic look's gloss ends
    // 8 % darker at the bottom.
    QQuickItem* drinks = harness.find(QStringLiteral("department-key-drinks"));
    QVERIFY(alike(colourAt(screen, drinks, drinks->width() / 2, drinks->height() - 4), drinksBottom));

    // Key grids placed one above the other keep their outer key edges in line.
    const auto left = [&](const char* name) { return sceneRect(harness, name).left(); };
    const auto right = [&](const char* name) { return sceneRect(harness, name).right(); };
    QCOMPARE(left("pad-7"), left("department-key-dairy"));
    QCOMPARE(left("pad-."), left("department-key-dairy"));
    QCOMPARE(right("pad-9") + 10, left("key-pay-cash"));
    QCOMPARE(left("key-a1"), left("department-key-dairy"));
    QCOMPARE(right("key-a4"), right("department-key-tobacco"));
    QCOMPARE(right("key-pay-cash"), right("department-key-tobacco"));
    QCOMPARE(sceneRect(harness, "pad-7").top(), sceneRect(harness, "key-pay-cash").top());
    QCOMPARE(sceneRect(harness, "pad-back").bottom(), sceneRect(harness, "key-note-10").bottom());

    // The figures of TOTAL and LEFT TO PAY stand on one baseline.
    const auto baseline = [&](const char* name) {
      QQuickItem* figure = harness.find(QString::fromLatin1(name));
      return figure->mapToScene(QPointF(0, figure->baselineOffset())).y();
    };
    QCOMPARE_LE(std::abs(baseline("total-value") - baseline("left-to-pay")), 0.5);
  }

  void eachLookDrawsItsOtherKeysAndTotals_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("total");
    QTest::newRow("classic") << "orvikClassic"
                             << "12.00";
    QTest::newRow("plain") << "orvik"
                           << "£12.00";
    QTest::newRow("modern") << "orvikModern"
                            << "£12.00";
  }
  void eachLookDrawsItsOtherKeysAndTotals() {
    QFETCH(QString, look);
    QmlHarness harness;
    QVERIFY2(harness.load(screenFile(QStringLiteral("keys_screen.qml")), {{QStringLiteral("look"), look}}),
             qPrintable(harness.errors()));
    harness.saveScreen(QStringLiteral("orvik-keys-") + look);

    // A tall quick-key area: the first twelve keys fill the bottom four rows,
    // the thirteenth starts the row above them; the empty entry keeps its slot.
    QQuickItem* first = harness.find(QStringLiteral("quick-1"));
    QQuickItem* sixth = harness.find(QStringLiteral("quick-6"));
    QQuickItem* thirteenth = harness.find(QStringLiteral("quick-13"));
    QVERIFY(first && sixth && thirteenth);
    QVERIFY(thirteenth->mapToScene({}).y() < first->mapToScene({}).y());
    QCOMPARE(sixth->mapToScene({}).y(), first->mapToScene({}).y() + first->height() + 8);
    QVERIFY(!harness.find(QStringLiteral("quick-5")));
    QVERIFY(!harness.find(QStringLiteral("quick-keys"))->property("interactive").toBool());

    // Wastage: the strip counts the items, the totals show the wasted value.
    QCOMPARE(textOf(harness.find(QStringLiteral("wastage-count"))), QStringLiteral("1 item"));
    QVERIFY(harness.find(QStringLiteral("wastage-stop")));
    QCOMPARE(textOf(harness.find(QStringLiteral("wastage-value"))), QStringLiteral("£1.70"));
    QCOMPARE(textOf(harness.find(QStringLiteral("wastage-items"))), QStringLiteral("3"));

    // A block under 110 high is laid out 150 high and scaled down to fit.
    QQuickItem* small = harness.find(QStringLiteral("small-totals"));
    QCOMPARE(small->property("shrink").toDouble(), 90.0 / 150.0);
    QTEST(textOf(harness.find(QStringLiteral("total-value"))), "total");
    QCOMPARE(textOf(harness.find(QStringLiteral("change-due"))), QStringLiteral("£8.00"));
    QVERIFY(!harness.find(QStringLiteral("left-to-pay")));

    // "Paid out" on a narrow top key stands on two lines.
    // (The first text is the icon's glyph name.)
    QCOMPARE(shownTexts(harness.find(QStringLiteral("key-narrow-top"))).mid(1), (QStringList{"Paid", "out"}));

    // The discount disc stays inside its narrow key.
    QQuickItem* discountKey = harness.find(QStringLiteral("key-line-discount"));
    QQuickItem* disc = nullptr;
    for (QQuickItem* item : itemsUnder(discountKey))
      if (item->objectName() == QLatin1String("discount-disc")) disc = item;
    QVERIFY(disc && disc->isVisible());
    const QRectF discPlace = disc->mapRectToItem(discountKey, QRectF(0, 0, disc->width(), disc->height()));
    QVERIFY2(QRectF(0, 0, discountKey->width(), discountKey->height()).contains(discPlace), "the disc spills out");

    // In an orvik look the amount keypad wears orvik keys: blue digits, red clear keys.
    QStringList kinds;
    const auto keys = itemsUnder(harness.find(QStringLiteral("amount-keypad")));
    for (QQuickItem* key : keys)
      if (key->isVisible() && key->property("pressOnDown").isValid())
        kinds.append(key->property("keyText").toString() + QLatin1Char(':') + key->property("kind").toString());
    QCOMPARE(kinds.size(), 13);
    QVERIFY(kinds.contains(QStringLiteral("7:blue")));
    QVERIFY(kinds.contains(QStringLiteral("00:blue")));
    QVERIFY(kinds.contains(QStringLiteral("Clear:red")));
    QVERIFY(kinds.contains(QStringLiteral(":red")));  // backspace
  }
};

QTEST_MAIN(TestOrvikScreens)
#include "tst_orvik_screens.moc"
