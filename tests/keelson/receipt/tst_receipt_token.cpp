// Receipt tokens: 32 characters safe in a link, dated by their first six
// bytes, and never the same twice for the same moment.
#include <QByteArray>
#include <QRegularExpression>
#include <QTest>

#include "keelson/receipt/receipt_token.h"

class TestReceiptToken : public QObject {
  Q_OBJECT

 private slots:
  void tokenCarriesItsTimeAndRandomness() {
    // 1,741,521,600,123 ms since 1970, with microseconds that do not count.
    const Instant at{Micros{1'741'521'600'123'456}};
    const QString token = newReceiptToken(at);
    QCOMPARE(token.size(), 32);
    QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{32}$").match(token).hasMatch());

    const QByteArray bytes = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding);
    QCOMPARE(bytes.size(), 24);
    qint64 millis = 0;
    for (int i = 0; i < 6; ++i) millis = (millis << 8) | quint8(bytes[i]);
    QCOMPARE(millis, 1'741'521'600'123);

    QVERIFY(newReceiptToken(at) != token);
    QCOMPARE(newReceiptToken(at).left(8), token.left(8));
  }
};

QTEST_GUILESS_MAIN(TestReceiptToken)
#include "tst_receipt_token.moc"
