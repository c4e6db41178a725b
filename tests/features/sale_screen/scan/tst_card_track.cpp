// A card swiped through a magnetic reader types its track like a scan. Such
// text is recognised by the marks of either track and dropped; no run of
// digits, however long, is ever taken for one.
#include <QTest>

#include "features/sale_screen/domain/scan/card_track.h"

class TestCardTrack : public QObject {
  Q_OBJECT
 private slots:
  void tracksAreDroppedAndCodesAreNot_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("track 1") << "%B4111111111111111^SMITH/JOHN^25121010000000000000?" << true;
    QTest::newRow("track 1, lower-case format code") << "%b4111111111111111^SMITH/JOHN^2512?" << true;
    QTest::newRow("track 1 without its end mark") << "%B4111111111111111^SMITH/JOHN^2512101" << true;
    QTest::newRow("track 2") << ";4111111111111111=25121010000000000000?" << true;
    QTest::newRow("track 2 without its end mark") << ";4111111111111111=2512" << true;
    QTest::newRow("track 2 without its start mark") << "4111111111111111=25121010000?" << true;
    QTest::newRow("both tracks in one swipe") << "%B4111111111111111^SMITH/JOHN^2512?;4111111111111111=2512?" << true;
    QTest::newRow("an EAN-13") << "5012345000046" << false;
    QTest::newRow("a card-length run of digits") << "4111111111111111" << false;
    QTest::newRow("a very long run of digits") << "50123450000465012345000046" << false;
    QTest::newRow("digits with blanks") << "5012345000046 5012345000053" << false;
    QTest::newRow("a word") << "milk" << false;
    QTest::newRow("a percent in words") << "20% off" << false;
    QTest::newRow("an equals sign in words") << "a=b" << false;
    QTest::newRow("a reduced-price label") << "RD1234567" << false;
    QTest::newRow("a link") << "https://example.com/r/abc?x=1" << false;
    QTest::newRow("empty") << "" << false;
  }
  void tracksAreDroppedAndCodesAreNot() {
    QFETCH(QString, text);
    QFETCH(bool, dropped);
    QCOMPARE(carriesCardTrack(text), dropped);
  }

  // While a swipe arrives key by key, its beginning is enough to keep it out of the search.
  void aSwipeIsKnownByItsBeginning_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("begins");
    QTest::newRow("track 1 start") << "%B41" << true;
    QTest::newRow("track 2 start") << ";41" << true;
    QTest::newRow("a percent alone") << "%" << false;
    QTest::newRow("a percent in words") << "%off" << false;
    QTest::newRow("digits") << "5012345000046" << false;
    QTest::newRow("a semicolon and a word") << ";milk" << false;
  }
  void aSwipeIsKnownByItsBeginning() {
    QFETCH(QString, text);
    QFETCH(bool, begins);
    QCOMPARE(beginsLikeCardTrack(text), begins);
  }
};

QTEST_APPLESS_MAIN(TestCardTrack)
#include "tst_card_track.moc"
