// What the sync client's log keeps out: raw keys, tokens however they are
// written, Authorization values and the till's own credential, while the
// words around them and ordinary times and names stay readable.
#include <QTest>

#include "core/db/sync/sync_logger.h"

class TestSyncLogger : public QObject {
  Q_OBJECT
 private slots:
  void secretsAreScrubbedFromLogLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ0aWxsLTQyIn0.c2lnbmF0dXJlLXZhbHVl");
    QTest::newRow("raw key") << "key " + QString(64, u'c') + " refused"
                             << "key … refused";
    QTest::newRow("Authorization header") << "Authorization: Till till-42:c9Xq-2f7k-TILL-SECRET"
                                          << "Authorization: …";
    QTest::newRow("till credential on its own") << "upload sent with Till till-42:c9Xq-2f7k-TILL-SECRET, refused"
                                                << "upload sent with Till …, refused";
    QTest::newRow("till credential in JSON") << R"({"authorization":"Till till-7:cred-secret","status":401})"
                                             << R"({"authorization":"Till …","status":401})";
    QTest::newRow("Bearer value") << "sent Bearer abc123.def"
                                  << "sent Bearer …";
    QTest::newRow("bearer in small letters") << "header bearer abc123.def"
                                             << "header bearer …";
    QTest::newRow("Token value") << "sent Token abc.def"
                                 << "sent Token …";
    QTest::newRow("token field") << R"(answer {"token":"abc.def","expires_at":"2025-03-09"})"
                                 << R"(answer {"token":"…","expires_at":"2025-03-09"})";
    QTest::newRow("bare web token") << "credentials expired: " + jwt << "credentials expired: …";
    QTest::newRow("web token in an address") << "GET /sync/stream?access=" + jwt + "&x=1"
                                             << "GET /sync/stream?access=…&x=1";
    QTest::newRow("a time stays") << "upload failed for sale s-1 at 12:30"
                                  << "upload failed for sale s-1 at 12:30";
    QTest::newRow("a till's name and a colon stay") << "Till 1: printer offline"
                                                    << "Till 1: printer offline";
    QTest::newRow("the word token stays") << "sync token fetched"
                                          << "sync token fetched";
  }
  void secretsAreScrubbedFromLogLines() {
    QFETCH(QString, line);
    QTEST(scrubSecrets(line), "logged");
  }
};

QTEST_GUILESS_MAIN(TestSyncLogger)
#include "tst_sync_logger.moc"
