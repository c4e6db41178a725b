// Key tints are read by exact name, and the cashback departments are found by
// name and level.
#include <QTest>

#include "keelson/pos_template/key_tint.h"

using Tint = std::optional<KeyTint>;

class TestKeyTint : public QObject {
  Q_OBJECT
 private slots:
  void buttonColoursReadAsTints_data() {
    QTest::addColumn<QString>("colour");
    QTest::addColumn<Tint>("tint");
    // As a button colour "grey" means the neutral key. The stored tint name "grey", read by
    // keyTintFromText below, is a different tint, so the two readers can't stand in for each
    // other.
    QTest::newRow("grey is a plain key") << "grey" << Tint(KeyTint::neutral);
    QTest::newRow("teal") << "teal" << Tint(KeyTint::teal);
    QTest::newRow("two-word name") << "greenSolid" << Tint(KeyTint::greenSolid);
    QTest::newRow("capital first letter") << "Teal" << Tint();
    QTest::newRow("blanks around") << " teal" << Tint();
    QTest::newRow("empty") << "" << Tint();
    QTest::newRow("unknown") << "orange" << Tint();
  }
  void buttonColoursReadAsTints() {
    QFETCH(QString, colour);
    QFETCH(Tint, tint);
    QCOMPARE(keyTintFromButtonColour(colour), tint);
  }

  void tintsAreStoredByName() {
    // Counts up from zero to ink, so it covers every tint only while the values have no gaps and
    // ink is the last one.
    for (int i = 0; i <= static_cast<int>(KeyTint::ink); ++i) {
      const auto tint = static_cast<KeyTint>(i);
      QCOMPARE(keyTintFromText(toText(tint)), Tint(tint));
      QCOMPARE(keyTintFromJson(nlohmann::ordered_json(toText(tint).toStdString())), Tint(tint));
    }
    QCOMPARE(keyTintFromText("grey"), Tint(KeyTint::grey));
    // A number is not taken as an enum value, and JSON null gives no tint; neither throws.
    QCOMPARE(keyTintFromJson(nlohmann::ordered_json(3)), Tint());
    QCOMPARE(keyTintFromJson(nlohmann::ordered_json()), Tint());
  }

  void cashbackDepartmentsAreFoundByName() {
    // Each entry is an id, a name and a parent id. Names match whole, ignoring case and outer
    // blanks, so "Cashbacks" is out.
    const QList<DepartmentTriple> departments{
        {"charge", "  CASHBACK CHARGE ", std::nullopt},         {"charge-card", "Card", QString("charge")},
        {"charge-card-deep", "Deeper", QString("charge-card")}, {"grocery", "Grocery", std::nullopt},
        {"misplaced", "Cashback charge", QString("grocery")},   {"cashback-top", "Cashback", std::nullopt},
        {"cashback-sub", " cashback", QString("grocery")},      {"cashback-ish", "Cashbacks", std::nullopt},
    };
    // The charge department counts only at the top level, and brings its direct children but not
    // the level below: "charge-card" is in, "charge-card-deep" and "misplaced" are out.
    QCOMPARE(cashbackChargeIds(departments), (QList<QString>{"charge", "charge-card"}));
    QCOMPARE(cashbackCategoryIds(departments), (QList<QString>{"cashback-top", "cashback-sub"}));
  }
};

QTEST_GUILESS_MAIN(TestKeyTint)
#include "tst_key_tint.moc"
