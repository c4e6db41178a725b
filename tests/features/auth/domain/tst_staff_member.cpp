// Staff records: who may do what (owners everything, a person's own map
// without role defaults filling its gaps, values that count as yes), the
// names shown and printed, and the JSON form of a staff-list entry.
#include <QTest>

#include "features/auth/domain/staff_member.h"

// The test tables use TillPermission, StaffRole and an optional QString as column types, and
// addColumn() and QFETCH carry such values through Qt's meta type system. The declarations stand
// outside the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(TillPermission)
Q_DECLARE_METATYPE(StaffRole)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(OrderedJson)

namespace {

// Leaving out the map leaves permissions unset, so the role decides. Passing an empty object is
// something else: a map that grants nothing.
StaffMember person(StaffRole role, std::optional<OrderedJson> map = std::nullopt) {
  StaffMember member;
  member.id = QStringLiteral("u-1");
  member.name = QStringLiteral("Sam Lee");
  member.role = role;
  if (map) member.permissions = RolePermissions{*map};
  return member;
}

}  // namespace

// The tests need no clock, store or event loop, as StaffMember and its helpers are plain values.
// Most build one with person() or fromJson() and ask it a question. may() is where the parts meet:
// the role, the person's own map and the role's defaults together give the answer, and the tests
// for reading JSON use it to see which of them is in force.
class TestStaffMember : public QObject {
  Q_OBJECT
 private slots:
  void rolesAndPermissionsGoByExactName() {
    QCOMPARE(staffRoleFromText("manager"), std::optional(StaffRole::manager));
    QCOMPARE(staffRoleFromText("Manager"), std::nullopt);
    QCOMPARE(staffRoleFromText(""), std::nullopt);
    // The number is fixed on purpose: a permission added to the list makes this and the size check
    // of the role defaults fail, so both have to be looked at again.
    QCOMPARE(allTillPermissions().size(), 36);
    for (TillPermission permission : allTillPermissions()) {
      // Going to text and back must give the same permission, so two permissions sharing one text
      // would be noticed.
      QCOMPARE(tillPermissionFromText(toText(permission)), std::optional(permission));
    }
    QCOMPARE(toText(TillPermission::boCustomersEdit), QStringLiteral("boCustomersEdit"));
    // The same key turns up in the JSON test below, where a map must carry it along although it
    // names no permission.
    QCOMPARE(tillPermissionFromText("holdRecall"), std::nullopt);
  }

  void roleDefaultsGiveEveryKey() {
    const RolePermissions cashier = RolePermissions::forTier(StaffRole::cashier);
    const RolePermissions manager = RolePermissions::forTier(StaffRole::manager);
    // The cashier's map holds refusals too, not just what is granted: 36 keys, of which 8 say yes.
    QCOMPARE(int(cashier.map.size()), 36);
    QVERIFY(manager == RolePermissions::forTier(StaffRole::owner));
    // The discount is a number and not a flag. It counts as allowed because it is above 0.
    QVERIFY(cashier.map["itemDiscount"] == OrderedJson(100));
    QVERIFY(manager.map["itemDiscount"] == OrderedJson(100));

    QList<TillPermission> cashierMay;
    for (TillPermission permission : allTillPermissions()) {
      QVERIFY(manager.allows(permission));
      if (cashier.allows(permission)) cashierMay << permission;
    }
    using P = TillPermission;
    // The list was gathered in the order of allTillPermissions(), so changing that order breaks
    // this comparison as well as changing the defaults does.
    QCOMPARE(cashierMay, (QList<P>{P::till, P::tillAdmin, P::itemDiscount, P::departmentSale, P::enterPrice,
                                   P::quickAdd, P::customersAdd, P::noSale}));
  }

  void mayAnswers_data() {
    QTest::addColumn<StaffRole>("role");
    QTest::addColumn<QString>("map");  // JSON, or empty for the role's defaults
    QTest::addColumn<TillPermission>("permission");
    QTest::addColumn<bool>("may");

    using P = TillPermission;
    const auto cashier = StaffRole::cashier;
    const auto manager = StaffRole::manager;
    // An owner is answered before the map is looked at, so neither a refusal nor a missing key
    // takes anything away.
    QTest::newRow("owner whose map refuses the till") << StaffRole::owner << R"({"till": false})" << P::till << true;
    QTest::newRow("owner with an empty map") << StaffRole::owner << "{}" << P::boUsers << true;
    // A map replaces the defaults completely. The same manager without a map may manage users, as
    // the next row shows; with a map that lacks the key the answer is no.
    QTest::newRow("manager's map lacks the key") << manager << R"({"till": true})" << P::boUsers << false;
    QTest::newRow("manager without a map") << manager << "" << P::boUsers << true;
    QTest::newRow("cashier default discount") << cashier << "" << P::itemDiscount << true;
    QTest::newRow("cashier default void") << cashier << "" << P::voidLine << false;
    QTest::newRow("cashier default refunds") << cashier << "" << P::refunds << false;
    QTest::newRow("cashier's own map grants refunds") << cashier << R"({"refunds": true})" << P::refunds << true;
    // Besides true, a number above 0 counts as yes. The fraction 0.5 must pass, so the value may
    // not be cut to a whole number before the comparison. Text, null and lists count as no, even
    // when they contain something that looks like yes.
    QTest::newRow("number 0") << cashier << R"({"itemDiscount": 0})" << P::itemDiscount << false;
    QTest::newRow("negative number") << cashier << R"({"itemDiscount": -5})" << P::itemDiscount << false;
    QTest::newRow("number 5") << cashier << R"({"itemDiscount": 5})" << P::itemDiscount << true;
    QTest::newRow("fraction above 0") << cashier << R"({"itemDiscount": 0.5})" << P::itemDiscount << true;
    QTest::newRow("true as text") << cashier << R"({"refunds": "true"})" << P::refunds << false;
    QTest::newRow("null") << cashier << R"({"refunds": null})" << P::refunds << false;
    QTest::newRow("a list") << cashier << R"({"refunds": [true]})" << P::refunds << false;
  }

  void mayAnswers() {
    QFETCH(StaffRole, role);
    QFETCH(QString, map);
    QFETCH(TillPermission, permission);
    // Empty text means no map, while the text {} is parsed into an empty one; the owner row relies
    // on that difference.
    const StaffMember member =
        person(role, map.isEmpty() ? std::nullopt : std::optional(OrderedJson::parse(map.toStdString())));
    QTEST(member.may(permission), "may");
  }

  // The name is split at dots, underscores and dashes, and a single letter is passed over as an
  // initial when a longer part follows: "__m--jones" has the parts m and jones and gives Jones. A
  // lone "j" is still used. Only the first letter is raised, so "mcDonald" keeps its inner
  // capital.
  void receiptUsernameFindsTheName_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::newRow("initial first") << "j.smith" << std::optional<QString>("Smith");
    QTest::newRow("first name first") << "john.smith" << std::optional<QString>("John");
    QTest::newRow("single letter") << "j" << std::optional<QString>("J");
    QTest::newRow("runs of separators") << "__m--jones" << std::optional<QString>("Jones");
    QTest::newRow("rest unchanged") << "mcDonald_r" << std::optional<QString>("McDonald");
    // With no letters left there is no name at all, which lets the caller turn to another source
    // instead of printing an empty one.
    QTest::newRow("separators only") << "._-" << std::optional<QString>();
    QTest::newRow("empty") << "" << std::optional<QString>();
  }

  void receiptUsernameFindsTheName() {
    QFETCH(QString, username);
    QTEST(receiptUsername(username), "name");
  }

  // The first name is the first word of the display name or, without one, of the full name. The
  // receipt also prefers the display name, then tries the user name and comes to the full name
  // last. In the second row the empty display name counts as missing, so the screen says Mary
  // while "m_jones" gives the receipt Jones.
  void namesShownAndPrinted_data() {
    QTest::addColumn<std::optional<QString>>("displayName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("receiptName");
    QTest::newRow("display name with spaces") << std::optional<QString>("  Sam   and\tLee ") << "s.lee"
                                              << "Samuel Lee"
                                              << "Sam"
                                              << "Sam";
    QTest::newRow("empty display name, user name") << std::optional<QString>("") << "m_jones"
                                                   << "Mary Jones"
                                                   << "Mary"
                                                   << "Jones";
    QTest::newRow("no display name, no user name") << std::optional<QString>() << ""
                                                   << "  Mary Ann Jones"
                                                   << "Mary"
                                                   << "Mary";
    // The user name is there but yields no name, so the receipt must go on to the full name and
    // not stop at it.
    QTest::newRow("user name of separators") << std::optional<QString>() << "._"
                                             << "Bea Cole"
                                             << "Bea"
                                             << "Bea";
  }

  void namesShownAndPrinted() {
    QFETCH(std::optional<QString>, displayName);
    QFETCH(QString, username);
    QFETCH(QString, name);
    StaffMember member = person(StaffRole::cashier);
    member.displayName = displayName;
    member.username = username;
    member.name = name;
    QTEST(member.firstName(), "firstName");
    QTEST(member.receiptName(), "receiptName");
  }

  void copyWithChangesAndClears() {
    StaffMember member = person(StaffRole::cashier, OrderedJson{{"till", true}});
    member.displayName = QStringLiteral("Sam");
    // A field left out means keep the old value, so emptying an optional field needs its own clear
    // flag. The named initialisers have to follow the order in which the fields are declared.
    const StaffMember changed = member.copyWith(
        {.role = StaffRole::manager, .staffNumber = 1002, .clearDisplayName = true, .clearPermissions = true});
    QCOMPARE(changed.role, StaffRole::manager);
    QCOMPARE(changed.staffNumber, 1002);
    QCOMPARE(changed.displayName, std::nullopt);
    QVERIFY(!changed.permissions.has_value());
    QCOMPARE(changed.name, member.name);
    // The copy must leave the original as it was.
    QCOMPARE(member.displayName, std::optional<QString>("Sam"));
  }

  // A permission key the program does not know survives reading and writing, while an unknown key
  // of the entry itself, here pinHash, is dropped. Null for the user name and staff number is read
  // as empty text and 0 and is written back in that form, so the output differs from the input
  // there.
  void jsonKeepsKeyOrderAndUnknownKeys() {
    const auto json = OrderedJson::parse(R"({"id": "u-7", "name": "Bea Cole", "displayName": null,
        "role": "manager", "roleName": "Shift lead", "permissions": {"till": true, "holdRecall": true},
        "username": null, "staffNumber": null, "pinHash": "ignored here"})");
    const StaffMember member = StaffMember::fromJson(json);
    QCOMPARE(member.role, StaffRole::manager);
    QCOMPARE(member.username, QString());
    QCOMPARE(member.staffNumber, 0);
    QCOMPARE(member.roleName, std::optional<QString>("Shift lead"));
    QVERIFY(member.may(TillPermission::till));
    // A manager's defaults would allow this, so the no shows that the entry's own map was read and
    // is in use.
    QVERIFY(!member.may(TillPermission::boUsers));
    const auto written = OrderedJson::parse(R"({"id": "u-7", "name": "Bea Cole", "displayName": null,
        "role": "manager", "roleName": "Shift lead", "permissions": {"till": true, "holdRecall": true},
        "username": "", "staffNumber": 0})");
    // Comparing the dumped text checks the order of the keys too, which comparing values one by
    // one would miss.
    QCOMPARE(member.toJson().dump(), written.dump());
    QVERIFY(StaffMember::fromJson(member.toJson()) == member);
  }

  void permissionsThatAreNoObjectMeanTheRole_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("absent") << R"({"id": "u", "name": "N", "role": "cashier"})";
    QTest::newRow("null") << R"({"id": "u", "name": "N", "role": "cashier", "permissions": null})";
    QTest::newRow("list") << R"({"id": "u", "name": "N", "role": "cashier", "permissions": []})";
    // Text is not parsed here, even if it holds a valid object; the entry's permissions must be an
    // object themselves.
    QTest::newRow("text") << R"({"id": "u", "name": "N", "role": "cashier", "permissions": "{}"})";
  }

  void permissionsThatAreNoObjectMeanTheRole() {
    QFETCH(QString, entry);
    const auto json = OrderedJson::parse(entry.toStdString());
    const StaffMember member = StaffMember::fromJson(json);
    QVERIFY(!member.permissions.has_value());
    // The discount tells the two outcomes apart: a cashier's defaults allow it, whereas an empty
    // map would refuse it.
    QVERIFY(member.may(TillPermission::itemDiscount));
  }

  // There is no fallback for a missing, unknown or differently capitalised role, since a guessed
  // role would decide what the person may do. The staff number may be null, as seen above, but
  // text in its place is refused.
  void malformedEntriesFail_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("no id") << R"({"name": "N", "role": "cashier"})";
    QTest::newRow("no name") << R"({"id": "u", "role": "cashier"})";
    QTest::newRow("no role") << R"({"id": "u", "name": "N"})";
    QTest::newRow("unknown role") << R"({"id": "u", "name": "N", "role": "supervisor"})";
    QTest::newRow("role in capitals") << R"({"id": "u", "name": "N", "role": "Owner"})";
    QTest::newRow("staff number as text") << R"({"id": "u", "name": "N", "role": "owner", "staffNumber": "7"})";
  }

  void malformedEntriesFail() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, StaffMember::fromJson(OrderedJson::parse(json.toStdString())));
  }
};

QTEST_GUILESS_MAIN(TestStaffMember)
#include "tst_staff_member.moc"
