// The kinds of cash count, stored by name; a name the till does not know is
// read as a plain hand-over.
#include <QTest>

#include "keelson/cash/handover_kind.h"

// Takes stored names through handoverKindFromText, then takes kinds through toText and back. The
// declaration makes the enum known to Qt's meta-type system, which carries the typed columns of a
// data table.
Q_DECLARE_METATYPE(HandoverKind)

class TestHandoverKind : public QObject {
  Q_OBJECT
 private slots:
  void storedNamesAreRead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<HandoverKind>("kind");
    QTest::newRow("handover") << "handover" << HandoverKind::handover;
    QTest::newRow("x") << "x" << HandoverKind::x;
    QTest::newRow("float") << "float" << HandoverKind::float_;
    // Names match by exact case: "x" gives the kind x, while "X" falls back to handover.
    QTest::newRow("capital X") << "X" << HandoverKind::handover;
    QTest::newRow("unknown") << "z" << HandoverKind::handover;
    QTest::newRow("empty") << "" << HandoverKind::handover;
  }
  void storedNamesAreRead() {
    QFETCH(QString, name);
    QFETCH(HandoverKind, kind);
    QCOMPARE(handoverKindFromText(name), kind);
  }

  void everyKindReadsBackFromItsName() {
    for (const auto kind : {HandoverKind::handover, HandoverKind::x, HandoverKind::float_})
      QCOMPARE(handoverKindFromText(toText(kind)), kind);
    // The round trip would still pass if writer and reader changed a name together, so one stored
    // word is pinned here.
    QCOMPARE(toText(HandoverKind::float_), "float");
  }
};

QTEST_GUILESS_MAIN(TestHandoverKind)
#include "tst_handover_kind.moc"
