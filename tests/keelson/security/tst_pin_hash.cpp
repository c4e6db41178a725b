// Staff PIN checks against real Argon2id PHC strings (made with the argon2
// command-line tool at low cost) and against the ways a stored hash can be
// malformed or too costly; costly ones are turned away and reported.
#include <QTest>

#include "keelson/errors.h"
#include "keelson/security/pin_hash.h"
#include "support/task_wait.h"

namespace {

// echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e
// (its salt and hash hold "+" and "/", so the URL-safe rows below differ)
const QString pin1234 = "$argon2id$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM";

QString withPieces(const QString& version, const QString& parameters, const QString& salt = "dGlsbD4+PnNhbHQ/",
                   const QString& hash = "qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM") {
  return "$argon2id$" + version + "$" + parameters + "$" + salt + "$" + hash;
}

}  // namespace

class TestPinHash : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    _reports.clear();
    errorListeners().clear();
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      _reports << where + ": " + errorText(error);
    });
  }

  void cleanup() { errorListeners().clear(); }

  void pinChecks_data() {
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("reported");

    QTest::newRow("right PIN") << pin1234 << "1234" << true << false;
    QTest::newRow("wrong PIN") << pin1234 << "1235" << false << false;
    QTest::newRow("empty PIN") << pin1234 << "" << false << false;
    // echo -n 1234 | argon2 'till>>>salt?' -id -t 2 -k 1024 -p 1 -e -v 10
    QTest::newRow("version 16")
        << "$argon2id$v=16$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$/aLnA7auUIgvGcoEpM1CMLihASi7SURWiqR0NPQBobA"
        << "1234" << true << false;
    // echo -n 482913 | argon2 'pepperpot-2025' -id -t 1 -k 256 -p 2 -e
    const QString twoLanes =
        "$argon2id$v=19$m=256,t=1,p=2$cGVwcGVycG90LTIwMjU$TIfITUOkBNxW8cuEOMEoJOtBACDGEhdi9HmSuKS5PzQ";
    QTest::newRow("two lanes") << twoLanes << "482913" << true << false;
    // echo -n 'Zoë£9' | argon2 'unicodepin' -id -t 1 -k 64 -p 1 -e
    QTest::newRow("PIN text as UTF-8")
        << "$argon2id$v=19$m=64,t=1,p=1$dW5pY29kZXBpbg$nNiyuIyTD/ypYdlhGg3W7DRgXTqxcuY4Phu6T+cvOBs"
        << "Zoë£9" << true << false;

    // Pieces.
    QTest::newRow("5 pieces") << pin1234.mid(1) << "1234" << false << false;
    QTest::newRow("7 pieces") << pin1234 + "$"
                              << "1234" << false << false;
    QTest::newRow("text before the first $") << "x" + pin1234 << "1234" << false << false;
    // echo -n 1234 | argon2 'till>>>salt?' -i -t 2 -k 1024 -p 1 -e
    QTest::newRow("argon2i")
        << "$argon2i$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$LJeFPxWItkh0iHhYt5mC4V+Ufcf7xBoejwt2QvzGQMA"
        << "1234" << false << false;
    QTest::newRow("argon2d")
        << "$argon2d$v=19$m=1024,t=2,p=1$dGlsbD4+PnNhbHQ/$BcDduOe8cHm/tmCip1I8wu4Da1YKzIarKMRdBPg/L9I"
        << "1234" << false << false;
    QTest::newRow("variant in capitals") << QString(pin1234).replace("argon2id", "Argon2id") << "1234" << false
                                         << false;

    // Version and parameters.
    QTest::newRow("version without v=") << withPieces("19", "m=1024,t=2,p=1") << "1234" << false << false;
    QTest::newRow("version not a number") << withPieces("v=x", "m=1024,t=2,p=1") << "1234" << false << false;
    QTest::newRow("parameters in another order") << withPieces("v=19", "p=1,t=2,m=1024") << "1234" << true << false;
    QTest::newRow("an extra parameter") << withPieces("v=19", "m=1024,t=2,keyid=7,p=1") << "1234" << true << false;
    QTest::newRow("a parameter twice, last wins")
        << withPieces("v=19", "m=4096,t=2,p=1,m=1024") << "1234" << true << false;
    QTest::newRow("no p") << withPieces("v=19", "m=1024,t=2") << "1234" << false << false;
    QTest::newRow("value not a number") << withPieces("v=19", "m=1k,t=2,p=1") << "1234" << false << false;
    QTest::newRow("value missing") << withPieces("v=19", "m=,t=2,p=1") << "1234" << false << false;
    QTest::newRow("two =") << withPieces("v=19", "m=1024=1,t=2,p=1") << "1234" << false << false;
    QTest::newRow("no lanes") << withPieces("v=19", "m=1024,t=2,p=0") << "1234" << false << false;
    QTest::newRow("negative memory") << withPieces("v=19", "m=-1024,t=2,p=1") << "1234" << false << false;

    // Base64.
    QTest::newRow("trailing = kept")
        << "$argon2id$v=19$m=256,t=1,p=2$cGVwcGVycG90LTIwMjU=$TIfITUOkBNxW8cuEOMEoJOtBACDGEhdi9HmSuKS5PzQ="
        << "482913" << true << false;
    QTest::newRow("URL-safe alphabet") << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4-PnNhbHQ_",
                                                     "qRczTR3-r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzM")
                                       << "1234" << true << false;
    QTest::newRow("both alphabets in one piece")
        << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4-PnNhbHQ/") << "1234" << false << false;
    QTest::newRow("not base64") << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4+PnNh!HQ/") << "1234" << false << false;
    QTest::newRow("impossible length") << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4+PnNhbHQ/A") << "1234" << false
                                       << false;
    QTest::newRow("hash one byte longer")
        << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4+PnNhbHQ/", "qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNzMA")
        << "1234" << false << false;
    QTest::newRow("hash one byte shorter")
        << withPieces("v=19", "m=1024,t=2,p=1", "dGlsbD4+PnNhbHQ/", "qRczTR3+r5ItAuKrER6mKd3MFZiS0F5NYeFpky8CNw")
        << "1234" << false << false;

    // Costs: at the limits a hash is checked; above them it is refused and reported.
    // echo -n 0000 | argon2 'atthetimecap' -id -t 16 -k 64 -p 1 -e
    QTest::newRow("16 passes")
        << "$argon2id$v=19$m=64,t=16,p=1$YXR0aGV0aW1lY2Fw$vlmjWtHr3c5AtoEKgvY0doeyyDvjA8qyY6eFXi1kxq4"
        << "0000" << true << false;
    // echo -n 0000 | argon2 'atthelanecap' -id -t 1 -k 128 -p 16 -e
    QTest::newRow("16 lanes")
        << "$argon2id$v=19$m=128,t=1,p=16$YXR0aGVsYW5lY2Fw$TFkGbrgEh1voNbDcOWOkv4XXuywXhtMucmmF1ijFILI"
        << "0000" << true << false;
    QTest::newRow("memory over 256 MiB") << withPieces("v=19", "m=262145,t=2,p=1") << "1234" << false << true;
    QTest::newRow("memory of 4 GiB") << withPieces("v=19", "m=4194304,t=2,p=1") << "1234" << false << true;
    QTest::newRow("17 passes") << withPieces("v=19", "m=1024,t=17,p=1") << "1234" << false << true;
    QTest::newRow("17 lanes") << withPieces("v=19", "m=1024,t=2,p=17") << "1234" << false << true;
  }

  void pinChecks() {
    QFETCH(QString, hash);
    QFETCH(QString, pin);
    QFETCH(bool, matches);
    QFETCH(bool, reported);

    QCOMPARE(verifyPinHash(hash, pin), matches);
    QVERIFY(_reports.isEmpty());
    QCOMPARE(awaitTask(verifyPinHashOnWorker(hash, pin)), matches);
    QCOMPARE(_reports.size(), reported ? 1 : 0);
    for (const QString& report : std::as_const(_reports)) {
      QVERIFY2(report.startsWith("check staff pin: "), qPrintable(report));
      QVERIFY(!report.contains("dGlsbD4"));
      QVERIFY(!report.contains("qRczTR3"));
      QVERIFY(!report.contains(pin));
    }
  }

 private:
  QStringList _reports;
};

QTEST_GUILESS_MAIN(TestPinHash)
#include "tst_pin_hash.moc"
