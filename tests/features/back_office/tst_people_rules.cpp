// The Users pages' rules: who a search finds, who may give a new PIN to whom
// or make them inactive, which roles an edit offers and starts with, and the
// pills of a person.
#include <QTest>

#include "features/back_office/domain/people_rules.h"

#include <algorithm>

// Qt Test carries column values as metatypes, and the role rules below use a QList<PersonRole>
// column. The macro specialises a Qt template, so it has to stay at global scope, outside the
// namespace that follows.
Q_DECLARE_METATYPE(PersonRole)

namespace {

// The name goes through UTF-8 because one test person has an accented letter. The ids go through
// Latin-1 and are plain ASCII. Fields not set here, such as roleName and active, keep the defaults
// of Person, and the pill test relies on a new person counting as active.
Person someone(const char* id, const char* name, std::int64_t number, const char* roleId, bool owner = false) {
  return Person{.id = QString::fromLatin1(id),
                .name = QString::fromUtf8(name),
                .staffNumber = number,
                .roleId = QString::fromLatin1(roleId),
                .isOwner = owner};
}

// The flag in third place marks a managers' role, which only the owner may give. The order matters
// as well: a new person starts with the last role offered, so moving the cashier's role away from
// the end changes the expected starting roles.
const QList<PersonRole> kRoles{
    {"r-manager", "Manager", true}, {"r-super", "Supervisor", false}, {"r-cashier", "Cashier", false}};

// Two people here have a role id that is missing from kRoles: the owner, who is recognised by the
// flag instead, and u-odd, who stands for someone whose role has since been deleted.
const QList<Person> kShop{
    someone("u-owner", "Olive Owner", 1000, "r-owner", true), someone("u-manager", "Mo Manager", 1010, "r-manager"),
    someone("u-super", "Sue Visor", 1020, "r-super"), someone("u-cashier", "Cal Cashier", 2002, "r-cashier"),
    someone("u-odd", "Ode Role", 3003, "r-deleted")};

}  // namespace

class TestPeopleRules : public QObject {
  Q_OBJECT

 private slots:
  void aSearchFindsByNameOrStaffId_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");
    const QList<Person> people{someone("a", "Ann 10th", 2001, "x"), someone("b", "Ben", 1010, "x"),
                               someone("c", "Cat", 3003, "x"), someone("d", "ÉLODIE", 4000, "x")};
    QTest::newRow("empty finds everyone") << QString() << QStringList{"a", "b", "c", "d"};
    QTest::newRow("blank finds everyone") << QStringLiteral("   ") << QStringList{"a", "b", "c", "d"};
    // The spaces around the search are dropped. What is left, 10, is in the name of the first
    // person and in the number 1010 of the second, while 2001, 3003 and 4000 do not contain it.
    QTest::newRow("10 by name and by Staff ID") << QStringLiteral(" 10 ") << QStringList{"a", "b"};
    QTest::newRow("any case") << QStringLiteral("bEn") << QStringList{"b"};
    // The stored name has a capital É and the search a small one, so the match has to fold case
    // beyond ASCII.
    QTest::newRow("accented, any case") << QStringLiteral("élo") << QStringList{"d"};
    QTest::newRow("part of a Staff ID") << QStringLiteral("300") << QStringList{"c"};
    QTest::newRow("nobody") << QStringLiteral("zed") << QStringList{};
  }
  void aSearchFindsByNameOrStaffId() {
    QFETCH(QString, search);
    const QList<Person> people{someone("a", "Ann 10th", 2001, "x"), someone("b", "Ben", 1010, "x"),
                               someone("c", "Cat", 3003, "x"), someone("d", "ÉLODIE", 4000, "x")};
    QStringList found;
    // The ids are collected in the order peopleMatching returns them, and the comparison is of
    // whole lists, so a result in another order fails too.
    for (const Person& person : peopleMatching(people, search)) found << person.id;
    QTEST(found, "found");
  }

  // Who may give whom a new PIN or make them inactive.
  void nobodyChangesTheOwnerOrAnyoneAboveThem_data() {
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("rolesLoaded");
    QTest::addColumn<bool>("may");
    struct Row {
      const char* actor;
      const char* person;
      bool may;
    };
    // Equal rank is enough, as manager on manager and supervisor on supervisor show, but nobody
    // changes the owner, not even the owner. An unknown role is read cautiously on both sides. As
    // the person changed, u-odd is out of a supervisor's reach but not a manager's. As the actor,
    // u-odd may change a cashier but not a manager. An actor missing from the shop's list,
    // u-stranger, gets the same two answers.
    const Row rows[] = {
        {"u-owner", "u-owner", false},     {"u-owner", "u-manager", true},   {"u-owner", "u-cashier", true},
        {"u-owner", "u-odd", true},        {"u-manager", "u-owner", false},  {"u-manager", "u-manager", true},
        {"u-manager", "u-super", true},    {"u-manager", "u-cashier", true}, {"u-manager", "u-odd", true},
        {"u-super", "u-manager", false},   {"u-super", "u-cashier", true},   {"u-super", "u-super", true},
        {"u-super", "u-odd", false},       {"u-cashier", "u-owner", false},  {"u-stranger", "u-manager", false},
        {"u-stranger", "u-cashier", true}, {"u-odd", "u-manager", false},    {"u-odd", "u-cashier", true},
    };
    for (const Row& row : rows) {
      QTest::addRow("%s on %s", row.actor, row.person)
          << QString::fromLatin1(row.actor) << QString::fromLatin1(row.person) << true << row.may;
    }
    // Without the roles nobody but the owner outranks anyone.
    QTest::newRow("no roles: manager on cashier") << "u-manager"
                                                  << "u-cashier" << false << false;
    // The owner's right comes from the isOwner flag in the list of people, so it holds even before
    // the roles have loaded.
    QTest::newRow("no roles: owner on cashier") << "u-owner"
                                                << "u-cashier" << false << true;
    QTest::newRow("no roles: owner on owner") << "u-owner"
                                              << "u-owner" << false << false;
  }
  void nobodyChangesTheOwnerOrAnyoneAboveThem() {
    QFETCH(QString, actor);
    QFETCH(QString, person);
    QFETCH(bool, rolesLoaded);
    // A missing list means the roles have not loaded, which is a different case from a loaded list
    // without roles.
    const std::optional<QList<PersonRole>> roles = rolesLoaded ? std::optional(kRoles) : std::nullopt;
    const PeopleActor acting = peopleActor(actor, kShop, roles);
    const auto target = std::find_if(kShop.begin(), kShop.end(), [&](const Person& p) { return p.id == person; });
    // QVERIFY leaves the function when it fails, so a misspelt id in a row cannot lead to
    // dereferencing the end iterator below.
    QVERIFY(target != kShop.end());
    QTEST(mayChangeAccess(acting, *target), "may");
  }

  void theActorIsTheOwnerOnlyWhenTheLoadedListSaysSo() {
    QVERIFY(peopleActor("u-owner", kShop, kRoles).isOwner);
    QVERIFY(!peopleActor("u-manager", kShop, kRoles).isOwner);
    // The id is the owner's, but without the list of people nothing confirms it, so the actor
    // falls to the lowest standing until the list arrives.
    const PeopleActor notLoaded = peopleActor("u-owner", std::nullopt, kRoles);
    QVERIFY(!notLoaded.isOwner);
    QCOMPARE(notLoaded.rank, PersonRank::staff);
  }

  void onlyTheOwnerGivesManagersRolesAndAnEditStartsWithAFittingOne_data() {
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QList<PersonRole>>("roles");
    QTest::addColumn<QString>("personRole");  // empty for a new person
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("starting");  // empty for none
    const QList<PersonRole> managersOnly{{"r-a", "Area", true}, {"r-b", "Branch", true}};
    QTest::newRow("owner, new person") << true << kRoles << QString()
                                       << QStringList{"r-manager", "r-super", "r-cashier"} << "r-cashier";
    QTest::newRow("manager, new person") << false << kRoles << QString() << QStringList{"r-super", "r-cashier"}
                                         << "r-cashier";
    // With managers' roles only, the owner still gets a starting role: the last of the two
    // offered.
    QTest::newRow("owner, only managers' roles")
        << true << managersOnly << QString() << QStringList{"r-a", "r-b"} << "r-b";
    // Taking the managers' roles away leaves nothing to offer, and so nothing to start with.
    QTest::newRow("manager, only managers' roles") << false << managersOnly << QString() << QStringList{} << QString();
    QTest::newRow("manager edits a supervisor")
        << false << kRoles << "r-super" << QStringList{"r-super", "r-cashier"} << "r-super";
    // The person's present role is not among those offered, so the edit starts with none chosen.
    // Falling back to the cashier's role here would let a careless save demote a manager.
    QTest::newRow("manager edits a manager")
        << false << kRoles << "r-manager" << QStringList{"r-super", "r-cashier"} << QString();
    QTest::newRow("owner edits a manager")
        << true << kRoles << "r-manager" << QStringList{"r-manager", "r-super", "r-cashier"} << "r-manager";
  }
  void onlyTheOwnerGivesManagersRolesAndAnEditStartsWithAFittingOne() {
    QFETCH(bool, owner);
    QFETCH(QList<PersonRole>, roles);
    QFETCH(QString, personRole);
    // startingRole gets this filtered list and not the full one, which is how a role the actor may
    // not give ends up as no starting role.
    const QList<PersonRole> offered = rolesOffered(roles, owner);
    QStringList ids;
    for (const PersonRole& role : offered) ids << role.id;
    QTEST(ids, "offered");
    // An empty role id makes no person at all, as when adding someone new. The bytes from toLatin1
    // live until the end of the whole expression, so the pointer is still valid while someone
    // copies it.
    const std::optional<Person> person =
        personRole.isEmpty() ? std::nullopt : std::optional(someone("p", "P", 1, personRole.toLatin1().constData()));
    QTEST(startingRole(offered, person).value_or(QString()), "starting");
  }

  // The count is held between one and three: an empty list still gives 1, two roles give 2 and six
  // give 3. A list that has not loaded takes the full three.
  void roleChipsTakeOneColumnPerRoleUpToThree() {
    QCOMPARE(roleColumns(std::nullopt), 3);
    QCOMPARE(roleColumns(QList<PersonRole>{}), 1);
    QCOMPARE(roleColumns(QList<PersonRole>{kRoles.first(), kRoles.last()}), 2);
    QCOMPARE(roleColumns(kRoles + kRoles), 3);
  }

  void aPersonsPillsSayTheirRoleAndWhetherTheyAreActive() {
    Person person = someone("a", "A", 1, "r");
    person.roleName = QStringLiteral("Manager");
    // The colour follows the role's name, since the role id stays "r" throughout, and a name
    // without a colour of its own gets the plain pill.
    QCOMPARE(personRolePillKind(person), BoPillKind::blue);
    person.roleName = QStringLiteral("Supervisor");
    QCOMPARE(personRolePillKind(person), BoPillKind::amber);
    person.roleName = QStringLiteral("Till lead");
    QCOMPARE(personRolePillKind(person), BoPillKind::plain);
    // The role is still named Till lead here, so the purple pill shows that being the owner is
    // looked at before the role's name.
    person.isOwner = true;
    QCOMPARE(personRolePillKind(person), BoPillKind::purple);
    QCOMPARE(personStatusText(person), QStringLiteral("Active"));
    QCOMPARE(personStatusPillKind(person), BoPillKind::green);
    person.active = false;
    QCOMPARE(personStatusText(person), QStringLiteral("Inactive"));
    QCOMPARE(personStatusPillKind(person), BoPillKind::plain);
  }
};

// The rules are plain functions over values, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPeopleRules)
#include "tst_people_rules.moc"
