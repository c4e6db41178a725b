// How a device's light is drawn and read out, the cloud's light from the sync
// state, and the words of the profile dialog.
#include <QTest>

#include "features/auth/domain/staff_member.h"
#include "features/sale_screen/domain/items/status_icons.h"

// These table tests call plain functions and compare the values they return, so no window or
// device is involved. Each method ending in _data fills rows that Qt Test feeds, one at a time, to
// the method of the same name; there QFETCH reads the inputs and QTEST compares a result with the
// named column. The custom column types must be declared as metatypes before the class uses them.
// The cloud and connection tests are short enough to compare directly, without a table.
Q_DECLARE_METATYPE(DeviceLight)
Q_DECLARE_METATYPE(std::optional<StaffMember>)

namespace {

// The id and full name are fixed, so rows differ only in the three values that decide the title
// and subtitle.
StaffMember person(std::optional<QString> displayName, std::optional<QString> roleName, StaffRole role) {
  StaffMember member;
  member.id = QStringLiteral("s1");
  member.name = QStringLiteral("Priya Shah");
  member.displayName = std::move(displayName);
  member.roleName = std::move(roleName);
  member.role = role;
  return member;
}

}  // namespace

class TestStatusIcons : public QObject {
  Q_OBJECT

 private slots:
  void aLightIsDrawnAndReadOut_data() {
    QTest::addColumn<DeviceLight>("light");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("active") << DeviceLight{Light::active, std::nullopt} << "badge-active"
                            << ""
                            << "Active";
    // Words on an active light replace the spoken "Active" but leave the tooltip empty; a problem
    // shows its words in both.
    QTest::newRow("active with words") << DeviceLight{Light::active, QStringLiteral("Ready")} << "badge-active"
                                       << ""
                                       << "Ready";
    QTest::newRow("a problem") << DeviceLight{Light::problem, QStringLiteral("Out of paper")} << "badge-problem"
                               << "Out of paper"
                               << "Out of paper";
    QTest::newRow("still checking") << checkingLight() << "badge-inactive"
                                    << "Checking"
                                    << "Checking";
  }
  void aLightIsDrawnAndReadOut() {
    QFETCH(DeviceLight, light);
    const StatusIconLook look = statusIconLookOf(light);
    QTEST(look.badgeName, "badge");
    QTEST(look.tooltip, "tooltip");
    QTEST(look.spoken, "spoken");
  }

  void theCloudFollowsTheSyncState() {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(cloudLightOf(true, false), (DeviceLight{Light::active, std::nullopt}));
    QCOMPARE(cloudLightOf(true, true), (DeviceLight{Light::problem, QStringLiteral("Not sent. Tap to send now")}));
    // With the first flag false the light is inactive even though the second is true, so being
    // offline wins over unsent work.
    QCOMPARE(cloudLightOf(false, true), (DeviceLight{Light::inactive, QStringLiteral("Offline")}));
  }

  void theProfileNamesThePersonAndTheirRole_data() {
    QTest::addColumn<std::optional<StaffMember>>("who");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("nobody") << std::optional<StaffMember>() << "Signed in"
                            << "";
    QTest::newRow("an owner") << std::optional(person(std::nullopt, std::nullopt, StaffRole::owner)) << "Priya Shah"
                              << "Admin";
    // A display name takes the place of the full name in the title.
    QTest::newRow("a manager") << std::optional(person("Priya", std::nullopt, StaffRole::manager)) << "Priya"
                               << "Manager";
    // A role name of the shop's own wins over the built-in role, here cashier.
    QTest::newRow("the shop's own role") << std::optional(person(std::nullopt, "Supervisor", StaffRole::cashier))
                                         << "Priya Shah"
                                         << "Supervisor";
  }
  void theProfileNamesThePersonAndTheirRole() {
    QFETCH(std::optional<StaffMember>, who);
    QTEST(profileTitle(who), "title");
    QTEST(profileSubtitle(who), "subtitle");
  }

  void theConnectionCardSaysWhereTheSalesAre() {
    QCOMPARE(connectionLookOf(true, 0), (ConnectionLook{"cloud_done", "Online. Everything is sent.", false}));
    QCOMPARE(connectionLookOf(true, 3), (ConnectionLook{"cloud_upload", "Online. Sending your latest sales.", true}));
    // The last field is true offline even with a count of 0, so it does not simply mean that sales
    // are waiting.
    QCOMPARE(
        connectionLookOf(false, 0),
        (ConnectionLook{"cloud_off", "Offline. Your sales are safe on this till and will send when you’re back online.",
                        true}));
  }
};

QTEST_GUILESS_MAIN(TestStatusIcons)
#include "tst_status_icons.moc"
