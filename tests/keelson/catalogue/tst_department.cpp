// Departments: which ones the department keys and pages offer, and the icons
// they are drawn with.
#include <QTest>

#include "keelson/catalogue/department.h"

namespace {
QList<QString> idsOf(const QList<Department>& departments) {
  QList<QString> ids;
  for (const auto& department : departments) ids << department.id;
  return ids;
}
}  // namespace

// Checks which departments each filter keeps, by id and in order, and that an icon name outside
// the till's set turns into inventory_2.
class TestDepartment : public QObject {
  Q_OBJECT
 private slots:
  void keysOfferNoTagsAndNoCashbackCharges() {
    // Cashback Charge drops out of the keys and takes its child charge-cat with it, though the
    // child is only called Fees; plain Cashback stays. The top level keeps charge and offers,
    // since there only the lack of a parent counts.
    const QList<Department> departments{
        {.id = "drinks", .name = "Drinks"},
        {.id = "charge", .name = "Cashback Charge"},
        {.id = "charge-cat", .name = "Fees", .parentId = "charge"},
        {.id = "offers", .name = "Offers", .isTag = true},
        {.id = "beer", .name = "Beer", .parentId = "drinks"},
        {.id = "cashback", .name = "Cashback"},
    };
    QCOMPARE(idsOf(keyDepartments(departments)), (QList<QString>{"drinks", "beer", "cashback"}));
    QCOMPARE(idsOf(topLevelDepartments(departments)), (QList<QString>{"drinks", "charge", "offers", "cashback"}));
  }

  void iconsComeFromTheTillsSet_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("icon");
    QTest::newRow("known") << std::optional<QString>("wine_bar") << "wine_bar";
    QTest::newRow("last known") << std::optional<QString>("medication") << "medication";
    // The name inventory is not passed through as it stands: it comes out as inventory_2, the same
    // icon that unknown and missing names get.
    QTest::newRow("inventory") << std::optional<QString>("inventory") << "inventory_2";
    QTest::newRow("unknown") << std::optional<QString>("rocket") << "inventory_2";
    QTest::newRow("case matters") << std::optional<QString>("Pets") << "inventory_2";
    QTest::newRow("none") << std::optional<QString>() << "inventory_2";
  }
  void iconsComeFromTheTillsSet() {
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, icon);
    QCOMPARE(departmentIcon(name), icon);
  }
};

QTEST_GUILESS_MAIN(TestDepartment)
#include "tst_department.moc"
