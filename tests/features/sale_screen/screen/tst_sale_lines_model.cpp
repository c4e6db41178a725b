// The sale's line list told row by row: what the view hears when a sale
// changes (rows inserted, removed, moved, or updated with only the roles that
// changed), and a full reset only when another sale replaces the one shown.
#include <QAbstractItemModelTester>
#include <QTest>

#include "features/sale_screen/presentation/screen/sale_lines_model.h"

namespace {

// Rows written as "id" or "id=total", in order.
QList<SaleLineRow> rowsOf(const QString& text) {
  // For example "a c=£3.00" gives a at £1.00 and c at £3.00, and an empty text gives no rows. All
  // else follows from the id, so two texts differ only in ids, order and totals.
  QList<SaleLineRow> rows;
  for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    SaleLineRow row;
    row.id = part.section(QLatin1Char('='), 0, 0);
    row.name = QStringLiteral("Product ") + row.id;
    row.quantity = QStringLiteral("1");
    row.total = part.contains(QLatin1Char('=')) ? part.section(QLatin1Char('='), 1) : QStringLiteral("£1.00");
    row.steppable = true;
    rows << row;
  }
  return rows;
}

// Everything the view is told, in order, as short words.
class Heard : public QObject {
 public:
  // Only changes made after this object is built are heard, so tests fill the model first and then
  // start listening. The model has to outlive it, as the change handler looks up role names there.
  explicit Heard(SaleLinesModel& model) {
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
      said << QStringLiteral("insert %1-%2").arg(first).arg(last);
    });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
      said << QStringLiteral("remove %1-%2").arg(first).arg(last);
    });
    // The target of a move is the row it goes in front of, numbered as the list stood before the
    // move.
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
              said << QStringLiteral("move %1>%2").arg(first).arg(to);
            });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { said << QStringLiteral("reset"); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this, &model](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
              // Roles are written by name in the order the model sends them, so a line with
              // several changed roles would also pin down that order.
              QStringList names;
              for (int role : roles) names << QString::fromLatin1(model.roleNames().value(role));
              said << QStringLiteral("change %1-%2 %3").arg(from.row()).arg(to.row()).arg(names.join(QLatin1Char(',')));
            });
  }
  QStringList said;
};

// Ids are read through data(), as a view would read them, and not from the model's own rows.
QString idsOf(const SaleLinesModel& model) {
  QStringList ids;
  for (int row = 0; row < model.rowCount(); ++row)
    ids << model.data(model.index(row), SaleLinesModel::lineIdRole).toString();
  return ids.join(QLatin1Char(' '));
}

}  // namespace

// Most of the work is in comparing one list of rows with the next: setRows is given the whole new
// list and must tell the view only what differs. The tests write both lists as short texts, record
// the signals with Heard and compare them in order.
class TestSaleLinesModel : public QObject {
  Q_OBJECT
 private slots:
  void aChangeOfTheSaleIsToldRowByRow_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("a line added at the end") << "a b c"
                                             << "a b c d" << QStringList{"insert 3-3"};
    QTest::newRow("the first line of a sale") << ""
                                              << "a" << QStringList{"insert 0-0"};
    // Neighbouring new rows are told as one insert, not three.
    QTest::newRow("a sale brought back at once") << ""
                                                 << "a b c" << QStringList{"insert 0-2"};
    QTest::newRow("one line's total") << "a b c"
                                      << "a b=£2.00 c" << QStringList{"change 1-1 total"};
    QTest::newRow("nothing changed") << "a b c"
                                     << "a b c" << QStringList{};
    QTest::newRow("a line voided mid-sale") << "a b c d"
                                            << "a c d" << QStringList{"remove 1-1"};
    // Removals are told from the bottom up, so taking out row 4 leaves the numbers of rows 1 and 2
    // valid. The neighbours b and c go in a single step.
    QTest::newRow("two neighbours and a last line voided") << "a b c d e"
                                                           << "a d" << QStringList{"remove 4-4", "remove 1-2"};
    QTest::newRow("the sale emptied") << "a b c"
                                      << "" << QStringList{"remove 0-2"};
    // The change follows the move and so names the row where c now stands, 0, not the 2 it came
    // from.
    QTest::newRow("a line moved up, and changed") << "a b c"
                                                  << "c=£3.00 a b" << QStringList{"move 2>0", "change 0-0 total"};
    // Removing b leaves a and c, with c now at row 1. Its total changes there, and d then goes in
    // after it at row 2. Each step is numbered by the list as the steps before it left it.
    QTest::newRow("voided, added and changed at once")
        << "a b c"
        << "a c=£5.00 d" << QStringList{"remove 1-1", "change 1-1 total", "insert 2-2"};
  }
  void aChangeOfTheSaleIsToldRowByRow() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, heard);
    SaleLinesModel model;
    // Qt's tester checks the model's signals and indexes against each other as they happen, and
    // reports a mismatch as a test failure. It is attached before the first setRows, so the first
    // fill is checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rowsOf(before));
    Heard view(model);
    model.setRows(rowsOf(after));
    QCOMPARE(view.said, heard);
    // The signals alone don't prove the result, so the rows are compared whole, with every field
    // and in order.
    QCOMPARE(model.rows(), rowsOf(after));
    QCOMPARE(model.count(), rowsOf(after).size());
  }

  void anotherSaleReplacesTheListAtOnce() {
    SaleLinesModel model;
    model.setRows(rowsOf("a b c"));
    Heard view(model);
    // The flag says that this is another sale, so the view gets a single reset and no removals or
    // inserts.
    model.setRows(rowsOf("x y"), true);
    QCOMPARE(view.said, QStringList{"reset"});
    QCOMPARE(idsOf(model), QStringLiteral("x y"));
  }

  void eachRoleCarriesItsField() {
    SaleLineRow row = rowsOf("a").front();
    row.detail = QStringLiteral("£1.20 each");
    row.waiting = true;
    row.wasteReason = QStringLiteral("Damaged");
    SaleLinesModel model;
    model.setRows({row});
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.value(SaleLinesModel::lineIdRole), QByteArray("lineId"));
    QCOMPARE(model.data(model.index(0), SaleLinesModel::detailRole).toString(), QStringLiteral("£1.20 each"));
    QCOMPARE(model.data(model.index(0), SaleLinesModel::waitingRole).toBool(), true);
    QCOMPARE(model.data(model.index(0), SaleLinesModel::wasteReasonRole).toString(), QStringLiteral("Damaged"));

    // A step of the quantity tells exactly the roles it moved.
    SaleLineRow more = row;
    more.quantity = QStringLiteral("2");
    more.canFewer = true;
    more.total = QStringLiteral("£2.40");
    QList<int> moved = SaleLinesModel::changedRoles(row, more);
    // The order in which changedRoles lists its roles is not tested. Sorting them means the
    // expected list must be written in ascending role order.
    std::sort(moved.begin(), moved.end());
    QCOMPARE(moved,
             (QList<int>{SaleLinesModel::quantityRole, SaleLinesModel::canFewerRole, SaleLinesModel::totalRole}));
    // Every role has a name, so no field goes untold.
    for (int role = SaleLinesModel::lineIdRole; role <= SaleLinesModel::wasteReasonRole; ++role)
      QVERIFY2(names.contains(role), qPrintable(QString::number(role)));
  }
};

// No application object is needed, as the model's signals reach their listeners by direct calls,
// without an event loop.
QTEST_APPLESS_MAIN(TestSaleLinesModel)
#include "tst_sale_lines_model.moc"
