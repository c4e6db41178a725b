// The printer models: finding one by its stored id, falling back to the
// generic 80 mm printer for anything else, and the paper each one gives logos.
#include <QTest>

#include "core/hardware/printer/printer_profile.h"

class TestPrinterProfile : public QObject {
  Q_OBJECT

 private slots:
  // Matching is exact: another letter case or a leading blank counts as unknown and gives
  // generic-80. A null id and an empty one are separate rows because QString tells them apart.
  void byIdFindsExactIdsOnly_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("found");
    QTest::newRow("58 mm") << QStringLiteral("generic-58") << QStringLiteral("generic-58");
    QTest::newRow("star") << QStringLiteral("star-tsp100") << QStringLiteral("star-tsp100");
    QTest::newRow("capitals") << QStringLiteral("EPSON-TM-T20") << QStringLiteral("generic-80");
    QTest::newRow("blank around") << QStringLiteral(" epson-tm-t20") << QStringLiteral("generic-80");
    QTest::newRow("none") << QString() << QStringLiteral("generic-80");
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("generic-80");
    QTest::newRow("unknown") << QStringLiteral("epson-tm-t70") << QStringLiteral("generic-80");
  }

  void byIdFindsExactIdsOnly() {
    QFETCH(QString, id);
    QFETCH(QString, found);
    QCOMPARE(PrinterProfile::byId(id).id, found);
  }

  void onlyTheNarrowProfilePrintsInFontB() {
    const PrinterProfile narrow = PrinterProfile::byId(QStringLiteral("generic-58"));
    QCOMPARE(narrow.paperMm, 58);
    // 42 columns are the small font's: a font B character is 9 dots wide, and 384 / 9 leaves 42
    // whole ones.
    QCOMPARE(narrow.columns, 42);
    QVERIFY(narrow.smallFont);
    QCOMPARE(narrow.rasterWidthDots(), 384);
    for (const PrinterProfile& profile : PrinterProfile::builtIn()) {
      if (profile.id == narrow.id) continue;
      // The same sum in font A: 48 characters of 12 dots fill 576 dots. The profile's id is the
      // failure message, since the loop covers several models.
      QVERIFY2(!profile.smallFont && profile.columns == 48 && profile.rasterWidthDots() == 576, qPrintable(profile.id));
    }
  }

  void onlyTheStarDoesNotReadStatusBack() {
    QStringList silent;
    for (const PrinterProfile& profile : PrinterProfile::builtIn()) {
      // Gathering every silent model, not just looking up the Star, also catches another profile
      // losing its status reading.
      if (!profile.statusReadBack) silent << profile.id;
    }
    QCOMPARE(silent, QStringList{QStringLiteral("star-tsp100")});
  }

  void builtInProfilesAreOfferedInTheirFixedOrder() {
    QStringList ids;
    for (const PrinterProfile& profile : PrinterProfile::builtIn()) ids << profile.id;
    // Compares the whole list, so adding, removing or moving a model fails here until the expected
    // order is changed with it.
    QCOMPARE(ids, (QStringList{"epson-tm-t20", "epson-tm-t88", "epson-tm-m30", "star-tsp100", "citizen-ct-s310",
                               "bixolon-srp-350", "generic-80", "generic-58"}));
    // The name is text for people; lookups go by the id.
    QCOMPARE(PrinterProfile::byId(QStringLiteral("star-tsp100")).name,
             QStringLiteral("Star TSP100 / TSP143 (ESC/POS mode)"));
  }
};

QTEST_GUILESS_MAIN(TestPrinterProfile)
#include "tst_printer_profile.moc"
