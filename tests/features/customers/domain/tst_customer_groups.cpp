// Customer groups as stored, the groups a shop customer can hold, and the
// badges and highest group shown for a list of groups.
#include <QTest>

#include "features/customers/domain/customer_groups.h"

using Json = nlohmann::ordered_json;
using Groups = QList<QString>;
using Text = std::optional<QString>;

// Checks how a list of group names is read from storage and what is then shown for it. Stored text
// or a JSON value goes through prkGroupsOf, which keeps whatever text items it finds; the later
// functions narrow such a list to the shop's groups, its badges and one highest group. Unreadable
// input ends as an empty list, and an empty list still gives the member badge.
class TestCustomerGroups : public QObject {
  Q_OBJECT
 private slots:
  // Only a JSON list gives groups. "vip,gold" is not split at its comma, and a lone JSON text or
  // an object counts as no groups.
  void storedGroupsAreReadLeniently_data() {
    QTest::addColumn<Text>("stored");
    QTest::addColumn<Groups>("groups");
    QTest::newRow("list text") << Text(R"(["vip","gold"])") << Groups{"vip", "gold"};
    QTest::newRow("non-text items dropped") << Text(R"(["vip",1,null,{"a":"b"},"x"])") << Groups{"vip", "x"};
    QTest::newRow("not json") << Text("vip,gold") << Groups{};
    QTest::newRow("json text") << Text(R"("vip")") << Groups{};
    QTest::newRow("object") << Text(R"({"vip":true})") << Groups{};
    QTest::newRow("empty") << Text("") << Groups{};
    QTest::newRow("none") << Text() << Groups{};
  }
  void storedGroupsAreReadLeniently() {
    QFETCH(Text, stored);
    QFETCH(Groups, groups);
    // An absent value becomes JSON null in the second call, so both forms of prkGroupsOf are held
    // to the same answers for every row.
    QCOMPARE(prkGroupsOf(stored), groups);
    // The same text inside a JSON document reads the same way.
    QCOMPARE(prkGroupsOf(stored ? Json(stored->toStdString()) : Json()), groups);
  }

  // A real list needs no second parse: 5 is dropped and the written order stays, since this step
  // does not sort or filter by known names.
  void aJsonListIsReadDirectly() {
    QCOMPARE(prkGroupsOf(Json::parse(R"(["colleague", 5, "vip"])")), (Groups{"colleague", "vip"}));
    QCOMPARE(prkGroupsOf(Json(12)), Groups{});
  }

  void groupsGiveBadgesAndTheHighestGroup_data() {
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<Groups>("shopGroups");
    QTest::addColumn<QList<PrkBadge>>("badges");
    QTest::addColumn<QString>("highest");
    // gold is dropped from the shop groups because it is no group a shop customer can hold. Badges
    // put colleague before vip, and the highest group follows that same ranking.
    QTest::newRow("both, reversed") << Groups{"vip", "gold", "colleague"} << Groups{"vip", "colleague"}
                                    << QList<PrkBadge>{PrkBadge::colleague, PrkBadge::vip} << "colleague";
    QTest::newRow("vip") << Groups{"vip"} << Groups{"vip"} << QList<PrkBadge>{PrkBadge::vip} << "vip";
    // Names match by case, so "VIP" is not vip. With nothing left the shop groups are empty, yet
    // the badge and highest group fall back to member.
    QTest::newRow("scheme groups only") << Groups{"gold", "VIP"} << Groups{} << QList<PrkBadge>{PrkBadge::member}
                                        << "member";
    QTest::newRow("none") << Groups{} << Groups{} << QList<PrkBadge>{PrkBadge::member} << "member";
  }
  void groupsGiveBadgesAndTheHighestGroup() {
    QFETCH(Groups, groups);
    QFETCH(Groups, shopGroups);
    QFETCH(QList<PrkBadge>, badges);
    QFETCH(QString, highest);
    QCOMPARE(shopCustomerGroups(groups), shopGroups);
    QCOMPARE(customerTypeBadges(groups), badges);
    QCOMPARE(highestCustomerGroup(groups), highest);
  }

  void badgesHaveNamesAndLabels() {
    QCOMPARE(badgeLabel(PrkBadge::colleague), QString("COLLEAGUE"));
    QCOMPARE(badgeLabel(PrkBadge::silver), QString("SILVER"));
    // The list is written by hand, so a badge added to the enum is tested here only once it is
    // added to this line too.
    for (const auto badge : {PrkBadge::colleague, PrkBadge::vip, PrkBadge::gold, PrkBadge::silver, PrkBadge::member})
      QCOMPARE(prkBadgeFromText(toText(badge)), std::optional(badge));
  }
};

QTEST_GUILESS_MAIN(TestCustomerGroups)
#include "tst_customer_groups.moc"
