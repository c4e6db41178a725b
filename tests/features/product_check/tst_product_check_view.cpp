// The product check on screen: the waiting view with its message line, and
// the "Add product" form filled with what was found, saved with its key.
#include <QTest>

#include "features/product_check/product_check_fixture.h"
#include "support/qml_harness.h"

namespace {

QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

bool acts(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible() && item->property("acts").toBool();
}

// A bare screen for the check to open over.
QQuickItem* screen(QmlHarness& harness) {
  if (!harness.load("import QtQuick\nItem { anchors.fill: parent }")) return nullptr;
  return qobject_cast<QQuickItem*>(harness.root());
}

}  // namespace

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
    harness.settle();
    QCOMPARE(textOf(harness, "pf-title"), QStringLiteral("Add product"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.30"));
    QCOMPARE(textOf(harness, "pf-online-line2"), QStringLiteral("£1.45"));
    QVERIFY(acts(harness, "pf-save"));
    harness.saveScreen(QStringLiteral("product-check-found"));

    harness.click(QStringLiteral("pf-save"));
    const std::optional<ProductCheckSell> sold = awaitTask(std::move(showing));
    QVERIFY(sold);
    QCOMPARE(sold->packQty, 6);
  }

  void waitingViewSaysWhyACodeCannotBeSold() {
    Fixture f;
    f.tillDb.keepRows(parse("{'products':[{'id':'p2','name':'Old crisps','barcode':'5000000000024','active':0}]}"));
    QmlHarness harness;
    QQuickItem* over = screen(harness);
    QVERIFY2(over, qPrintable(harness.errors()));
    auto showing = showProductCheck(over, QString(), f.services());
    harness.settle();
    QCOMPARE(textOf(harness, "product-check-title"), QStringLiteral("Product check"));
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
};

QTEST_MAIN(TestProductCheckView)
#include "tst_product_check_view.moc"
