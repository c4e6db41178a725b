// Loyalty members: the QR code's shape, tiers and badges, copies that keep the
// scan, equality by joined groups, and the member's JSON in a parked sale.
#include <QTest>

#include "features/customers/domain/prk_member.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;
using Text = std::optional<QString>;

// Checks the loyalty member as it passes through a sale: a scanned code gives a user id, a
// placeholder holding that code is filled in by copyWith, and the result is written to JSON and
// read back. Tiers and groups are turned into badges and price labels on the way. Equality has its
// own rule for groups, and the round-trip tests rely on it. Missing or unknown values read as
// defaults, while most values of the wrong type throw JsonTypeError.
class TestPrkMember : public QObject {
  Q_OBJECT
 private slots:
  // Two questions are asked of the same text. Starting with "PRK1." is enough to look like a code,
  // but a user id comes back only from exactly four parts with none empty, so a code that looks
  // right may still have no id.
  void memberCodesHaveFourParts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("looksLikeCode");
    QTest::addColumn<Text>("userId");
    QTest::newRow("four parts") << "PRK1.abc.x.y" << true << Text("abc");
    QTest::newRow("three parts") << "PRK1.abc.x" << true << Text();
    QTest::newRow("five parts") << "PRK1.abc.x.y.z" << true << Text();
    QTest::newRow("empty part") << "PRK1..x.y" << true << Text();
    QTest::newRow("empty last part") << "PRK1.abc.x." << true << Text();
    QTest::newRow("other version") << "PRK2.abc.x.y" << false << Text();
    QTest::newRow("lower case") << "prk1.abc.x.y" << false << Text();
    // The look test skips leading blanks but the id reader does not, so text must be trimmed
    // before its id is asked for.
    QTest::newRow("blanks before") << "  PRK1.abc.x.y" << true << Text();
    QTest::newRow("no dot after prefix") << "PRK1abc" << false << Text();
  }
  void memberCodesHaveFourParts() {
    QFETCH(QString, code);
    QFETCH(bool, looksLikeCode);
    QFETCH(Text, userId);
    QCOMPARE(looksLikePrkCode(code), looksLikeCode);
    QCOMPARE(prkUserIdOfCode(code), userId);
  }

  // An unknown or missing tier counts as plain member and never fails. Matching is by exact case,
  // so "Gold" gives the member price.
  void tiersAreReadByTheirText_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<PrkTier>("tier");
    QTest::addColumn<QString>("priceLabel");
    QTest::newRow("gold") << Text("gold") << PrkTier::gold << "Gold price";
    QTest::newRow("silver") << Text("silver") << PrkTier::silver << "Silver price";
    QTest::newRow("member") << Text("member") << PrkTier::member << "Member price";
    QTest::newRow("unknown") << Text("platinum") << PrkTier::member << "Member price";
    QTest::newRow("capitals") << Text("Gold") << PrkTier::member << "Member price";
    QTest::newRow("none") << Text() << PrkTier::member << "Member price";
  }
  void tiersAreReadByTheirText() {
    QFETCH(Text, text);
    QFETCH(PrkTier, tier);
    QFETCH(QString, priceLabel);
    QCOMPARE(prkTierOf(text), tier);
    // The fetched variable has the same name as the function and hides it, so the leading :: is
    // needed to reach the function.
    QCOMPARE(::priceLabel(tier), priceLabel);
    QCOMPARE(prkTierOf(toText(tier)), tier);
  }

  // Group badges come first, colleague before vip, and the tier's badge follows. The member badge
  // is shown only when neither groups nor tier give another: vip with gold shows two badges and no
  // member.
  void badgesShowGroupsThenTier_data() {
    QTest::addColumn<QList<QString>>("groups");
    QTest::addColumn<PrkTier>("tier");
    QTest::addColumn<QList<PrkBadge>>("badges");
    QTest::newRow("vip and gold") << QList<QString>{"vip"} << PrkTier::gold
                                  << QList<PrkBadge>{PrkBadge::vip, PrkBadge::gold};
    QTest::newRow("everything") << QList<QString>{"vip", "colleague"} << PrkTier::silver
                                << QList<PrkBadge>{PrkBadge::colleague, PrkBadge::vip, PrkBadge::silver};
    QTest::newRow("plain member") << QList<QString>{} << PrkTier::member << QList<PrkBadge>{PrkBadge::member};
    // A group without a badge of its own is passed over, so "staff" alone still ends as member.
    QTest::newRow("other groups") << QList<QString>{"staff"} << PrkTier::member << QList<PrkBadge>{PrkBadge::member};
  }
  void badgesShowGroupsThenTier() {
    QFETCH(QList<QString>, groups);
    QFETCH(PrkTier, tier);
    QFETCH(QList<PrkBadge>, badges);
    // The outer brackets are needed: the preprocessor would otherwise take the comma inside the
    // braces as the start of another macro argument.
    QCOMPARE((PrkMember{.tier = tier, .groups = groups}.badges()), badges);
  }

  // A scan first gives a placeholder with only the code and time, and the details follow later.
  // The copy names neither of those two, so they must carry over or the sale would lose track of
  // what was scanned.
  void copiesKeepTheCodeAndScanTime() {
    const Instant scanned = Instant(sys_days(year(2026) / 3 / 14)) + hours(9);
    const PrkMember placeholder{.code = "PRK1.abc.x.y", .scannedAt = scanned};
    const PrkMember confirmed = placeholder.copyWith({.nickname = "Asha",
                                                      .tier = PrkTier::gold,
                                                      .groups = QList<QString>{"vip"},
                                                      .balance = 320,
                                                      .memberRef = "M-77",
                                                      .pricesOn = true});
    QCOMPARE(confirmed, (PrkMember{.nickname = "Asha",
                                   .tier = PrkTier::gold,
                                   .groups = {"vip"},
                                   .balance = 320,
                                   .memberRef = "M-77",
                                   .code = "PRK1.abc.x.y",
                                   .scannedAt = scanned,
                                   .pricesOn = true}));
    // Empty changes must change nothing, the cleared-looking defaults of the argument included.
    QCOMPARE(confirmed.copyWith({}), confirmed);
  }

  // Groups are compared as one text joined by commas: {"a", "b"} and {"a,b"} both become a,b and
  // are equal. Order counts, since {"b", "a"} becomes b,a.
  void groupsCompareAsJoinedText() {
    const PrkMember split{.groups = {"a", "b"}};
    const PrkMember joined{.groups = {"a,b"}};
    QCOMPARE(split, joined);
    // Equal members must have equal hashes or a hash container would miss them, so the hash has to
    // join the groups in the same way.
    QCOMPARE(qHash(split), qHash(joined));
    QVERIFY(split != (PrkMember{.groups = {"b", "a"}}));
    QVERIFY(split != split.copyWith({.pricesOn = true}));
    // Unequal values may share a hash in general. This pair shows that the balance takes part in
    // it.
    QVERIFY(qHash(split) != qHash(split.copyWith({.balance = 1})));
  }

  // Unlike a customer, a member leaves out memberRef, code and scannedAt when they are unset and
  // does not write null. The other keys are written even at their defaults.
  void jsonIsWrittenInKeyOrder_data() {
    QTest::addColumn<PrkMember>("member");
    QTest::addColumn<QString>("json");
    // Nine hours and 120 milliseconds after midnight become 09:00:00.120Z, so the time is written
    // in UTC and keeps its milliseconds.
    QTest::newRow("scanned") << PrkMember{.nickname = "Asha",
                                          .tier = PrkTier::gold,
                                          .groups = {"vip", "colleague"},
                                          .balance = 320,
                                          .memberRef = "M-77",
                                          .code = "PRK1.abc.x.y",
                                          .scannedAt =
                                              Instant(sys_days(year(2026) / 3 / 14)) + hours(9) + milliseconds(120),
                                          .pricesOn = true}
                             << R"({"nickname":"Asha","tier":"gold","groups":["vip","colleague"],"balance":320,)"
                                R"("memberRef":"M-77","code":"PRK1.abc.x.y","scannedAt":"2026-03-14T09:00:00.120Z",)"
                                R"("pricesOn":true})";
    QTest::newRow("found by search") << PrkMember{}
                                     << R"({"nickname":"Customer","tier":"member","groups":[],"balance":0,)"
                                        R"("pricesOn":false})";
  }
  void jsonIsWrittenInKeyOrder() {
    QFETCH(PrkMember, member);
    QFETCH(QString, json);
    const std::string written = member.toJson().dump();
    QCOMPARE(QString::fromStdString(written), json);
    // For the member found by search this works only because keys left out when writing read back
    // as the same defaults.
    QCOMPARE(PrkMember::fromJson(Json::parse(written)), member);
  }

  // Null and a missing key mean the same: the field keeps the value of a fresh PrkMember, such as
  // the nickname "Customer" and a balance of 0.
  void jsonIsReadWithDefaults_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<PrkMember>("member");
    QTest::newRow("empty object") << "{}" << PrkMember{};
    QTest::newRow("nulls") << R"({"nickname":null,"tier":null,"balance":null,"scannedAt":null,"pricesOn":null})"
                           << PrkMember{};
    QTest::newRow("unknown tier") << R"({"tier":"platinum"})" << PrkMember{};
    // Text that is no time is dropped without an error, so the member stays usable and merely has
    // no scan time.
    QTest::newRow("unreadable scan time") << R"({"scannedAt":"yesterday"})" << PrkMember{};
    // The offset is taken off when reading: 10:00 at +01:00 is stored as 09:00 UTC.
    QTest::newRow("scan time with offset") << R"({"scannedAt":"2026-03-14T10:00:00+01:00"})"
                                           << PrkMember{.scannedAt = Instant(sys_days(year(2026) / 3 / 14)) + hours(9)};
    // Only a JSON true turns prices on. The text "true" and the number 1 read as off and do not
    // throw.
    QTest::newRow("pricesOn only for true") << R"({"pricesOn":"true"})" << PrkMember{};
    QTest::newRow("pricesOn 1 is not true") << R"({"pricesOn":1})" << PrkMember{};
    QTest::newRow("groups in text") << "{\"groups\":\"[\\\"vip\\\"]\"}" << PrkMember{.groups = {"vip"}};
  }
  void jsonIsReadWithDefaults() {
    QFETCH(QString, json);
    QFETCH(PrkMember, member);
    QCOMPARE(PrkMember::fromJson(Json::parse(json.toStdString())), member);
  }

  // A value of the wrong type means a broken record and throws. groups and pricesOn have no row
  // because they are read leniently.
  void wrongTypesFailTheRead_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("nickname") << R"({"nickname":5})";
    QTest::newRow("tier") << R"({"tier":1})";
    QTest::newRow("balance") << R"({"balance":"320"})";
    // A fraction is refused and not rounded, so 3.5 never becomes a balance of 3 or 4.
    QTest::newRow("balance fraction") << R"({"balance":3.5})";
    QTest::newRow("memberRef") << R"({"memberRef":false})";
    QTest::newRow("code") << R"({"code":[]})";
    // A number throws here although unreadable text does not: the type is checked first, and only
    // text is then tried as a time.
    QTest::newRow("scannedAt") << R"({"scannedAt":1710406800})";
    QTest::newRow("not an object") << "[]";
  }
  void wrongTypesFailTheRead() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, PrkMember::fromJson(Json::parse(json.toStdString())));
  }
};

QTEST_GUILESS_MAIN(TestPrkMember)
#include "tst_prk_member.moc"
