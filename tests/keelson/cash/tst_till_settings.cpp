// The shop's till settings: the two defaults, how each kind of column is read
// from a settings row (clamps, on/off rules, lists in both stored forms, the
// organisation's columns first), and the questions screens ask of them.
#include <QTest>

#include <functional>
#include <map>

#include "keelson/cash/till_settings.h"

namespace {

// A shop's row holding one column; the literal is the column's JSON value, and
// "absent" leaves the column out.
TableRow rowWith(std::initializer_list<std::pair<const char*, QByteArray>> columns) {
  // Each row needs a site_id, because fromRow takes a row without one as no settings and would
  // ignore the column under test.
  TableRow row{{"site_id", "site-1"}};
  // The literal "null" is parsed and stored, so the column is present with a null value. That is a
  // different case from "absent", and some settings read the two differently.
  for (const auto& [column, literal] : columns)
    if (literal != "absent") row[column] = TableRow::parse(literal.toStdString());
  return row;
}

// The JSON literal of a text column holding `text`.
QByteArray quoted(const char* text) { return QByteArray::fromStdString(TableRow(text).dump()); }

// No value shows as "none", so it cannot be mistaken for 0. Narrower optionals such as
// safeDropWarnPercent convert to this parameter type.
QString shown(const std::optional<std::int64_t>& value) { return value ? QString::number(*value) : "none"; }

// A QSet has no fixed order, so the members are sorted to make the text repeatable. Expected
// values must therefore list them alphabetically.
QString shown(const QSet<QString>& set) {
  QStringList members(set.begin(), set.end());
  members.sort();
  return members.join(',');
}

// An empty set shows as empty text and a missing one as "none", which keeps "nothing chosen" apart
// from "not set".
QString shown(const std::optional<QSet<QString>>& set) { return set ? shown(*set) : "none"; }

// The named field of the settings as text, so one table covers every number.
QString fieldOf(const TillSettings& s, const QString& field) {
  // The map is built once, on the first call. A field name that is not in it makes at() throw, so
  // a misspelt row fails the test. A new numeric setting needs an entry here before a row can name
  // it.
  static const std::map<QString, std::function<QString(const TillSettings&)>> fields{
      {"holdLimit", [](const auto& s) { return shown(s.holdLimit); }},
      {"safeDropLimitPence", [](const auto& s) { return shown(s.safeDropLimitPence); }},
      {"safeDropWarnPercent", [](const auto& s) { return shown(s.safeDropWarnPercent); }},
      {"cashbackMaxPence", [](const auto& s) { return shown(s.cashbackMaxPence); }},
      {"cashbackChargePence", [](const auto& s) { return shown(s.cashbackChargePence); }},
      {"fixedFloatPence", [](const auto& s) { return shown(s.fixedFloatPence); }},
      {"autoSignOutMinutes", [](const auto& s) { return shown(s.autoSignOutMinutes); }},
      {"keepSalesDays", [](const auto& s) { return shown(s.keepSalesDays); }},
      {"ageLookMargin", [](const auto& s) { return shown(s.ageLookMargin); }},
      {"varianceApprovalOverPence", [](const auto& s) { return shown(s.varianceApprovalOverPence); }},
      {"refundDays", [](const auto& s) { return shown(s.refundDays); }},
  };
  return fields.at(field)(s);
}

bool switchOf(const TillSettings& s, const QString& field) {
  // Works as fieldOf does, for the on/off settings.
  static const std::map<QString, std::function<bool(const TillSettings&)>> switches{
      {"paidInEnabled", [](const auto& s) { return s.paidInEnabled; }},
      {"paidOutEnabled", [](const auto& s) { return s.paidOutEnabled; }},
      {"transactionVoidEnabled", [](const auto& s) { return s.transactionVoidEnabled; }},
      {"zEveryDay", [](const auto& s) { return s.zEveryDay; }},
      {"xSignOut", [](const auto& s) { return s.xSignOut; }},
      {"refundDojoDirect", [](const auto& s) { return s.refundDojoDirect; }},
      {"vipColleaguePrices", [](const auto& s) { return s.vipColleaguePrices; }},
      {"starterKeys", [](const auto& s) { return s.starterKeys; }},
  };
  return switches.at(field)(s);
}

}  // namespace

// Most tests build a row with rowWith, read it through TillSettings::fromRow and look at one
// setting. The columns of the data tables hold JSON literals, so a row can give a value of the
// wrong type as easily as a good one.
class TestTillSettings : public QObject {
  Q_OBJECT
 private slots:
  // The loading default asks for a reason for a refund but not for a void or money paid in,
  // whereas noSettings() asks for one for every kind in reasonKinds().
  void loadingDefaultAsksFewerReasonsThanNoSettings() {
    const TillSettings loading;
    const TillSettings none = TillSettings::noSettings();
    QVERIFY(!loading.needsReason("void"));
    QVERIFY(!loading.paidInNeedsReason());
    QVERIFY(loading.needsReason("refund"));
    for (const QString& kind : reasonKinds()) QVERIFY2(none.needsReason(kind), qPrintable(kind));
    TillSettings onlyReasonsDiffer = none;
    // Once the reasons are made equal, the two defaults must match as a whole. A setting later
    // given different values in the two fails the comparison below.
    onlyReasonsDiffer.reasonsRequired = loading.reasonsRequired;
    QCOMPARE(onlyReasonsDiffer, loading);
  }

  void noShopRowGivesNoSettings_data() {
    QTest::addColumn<std::optional<TableRow>>("row");
    QTest::newRow("no row") << std::optional<TableRow>();
    // A row can carry the organisation's columns without a shop. With site_id null, its float of
    // 15000, its switched-off VIP prices and even paid_in_enabled are all ignored.
    QTest::newRow("organisation only") << std::optional<TableRow>(TableRow{{"site_id", nullptr},
                                                                           {"org_fixed_float_pence", 15000},
                                                                           {"org_vip_colleague_prices", 0},
                                                                           {"paid_in_enabled", 1}});
  }
  void noShopRowGivesNoSettings() {
    QFETCH(std::optional<TableRow>, row);
    QCOMPARE(TillSettings::fromRow(row), TillSettings::noSettings());
  }

  // With no column but site_id, each setting falls back by its own reading rule, which need not
  // match either of the two defaults.
  void aRowOfNullsReadsAsItsRules() {
    const TillSettings s = TillSettings::fromRow(rowWith({}));
    QVERIFY(!s.transactionVoidEnabled);  // on in both defaults, on only for 1 in a row
    // Sections that are not set mean every section of the report, while shop details that are not
    // set stay without a value.
    QCOMPARE(s.xSections, std::optional(QSet<QString>(reportSections().begin(), reportSections().end())));
    QCOMPARE(s.xShopDetails, std::nullopt);
    QCOMPARE(s.varianceApprovalOverPence, std::optional<std::int64_t>(500));
    QCOMPARE(s.safeDropWarnPercent, std::optional(90));
    // Six is the full list of kinds, so a row that says nothing about reasons asks for all of
    // them.
    QCOMPARE(s.reasonsRequired.size(), 6);
  }

  void numbersAreCheckedAndClamped_data() {
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* column, const char* value, const char* field, const char* expected) {
      QTest::newRow(name) << QByteArray(column) << QByteArray(value) << QString(field) << QString(expected);
    };
    // The two ends are treated differently. Below 100 the value is replaced by 5000 and not raised
    // to 100, while above 10000 it is cut, so 25000 gives 10000.
    row("cashback max 50", "cashback_max_pence", "50", "cashbackMaxPence", "5000");
    row("cashback max 99", "cashback_max_pence", "99", "cashbackMaxPence", "5000");
    row("cashback max 100", "cashback_max_pence", "100", "cashbackMaxPence", "100");
    row("cashback max 25000", "cashback_max_pence", "25000", "cashbackMaxPence", "10000");
    row("cashback max null", "cashback_max_pence", "null", "cashbackMaxPence", "5000");
    // Only a JSON integer counts: the text "2000" and the real 2000.0 both fall back to 5000.
    row("cashback max as text", "cashback_max_pence", "\"2000\"", "cashbackMaxPence", "5000");
    row("cashback max as real", "cashback_max_pence", "2000.0", "cashbackMaxPence", "5000");
    // A charge outside 0 to 1000 becomes 0 and is not cut to the nearest end, so 1001 means no
    // charge.
    row("charge -1", "cashback_charge_pence", "-1", "cashbackChargePence", "0");
    row("charge 1001", "cashback_charge_pence", "1001", "cashbackChargePence", "0");
    row("charge 1000", "cashback_charge_pence", "1000", "cashbackChargePence", "1000");
    // 49 and 100 lie outside the accepted range and fall back to 90.
    row("warn 49", "safe_drop_warn_percent", "49", "safeDropWarnPercent", "90");
    row("warn 100", "safe_drop_warn_percent", "100", "safeDropWarnPercent", "90");
    row("warn 75", "safe_drop_warn_percent", "75", "safeDropWarnPercent", "75");
    // Null is a stored choice and gives no warning level, while a missing column or a text value
    // gives 90.
    row("warn null", "safe_drop_warn_percent", "null", "safeDropWarnPercent", "none");
    row("warn column missing", "safe_drop_warn_percent", "absent", "safeDropWarnPercent", "90");
    row("warn as text", "safe_drop_warn_percent", "\"75\"", "safeDropWarnPercent", "90");
    // 0 and 366 both fall back to 7, and 365 is the highest value kept.
    row("keep days 0", "keep_sales_days", "0", "keepSalesDays", "7");
    row("keep days 366", "keep_sales_days", "366", "keepSalesDays", "7");
    row("keep days 365", "keep_sales_days", "365", "keepSalesDays", "365");
    // This is a choice between fixed values and not a range: 10 and 15 are kept, but 12, which
    // lies between them, becomes 7.
    row("age margin 12", "age_look_margin", "12", "ageLookMargin", "7");
    row("age margin 15", "age_look_margin", "15", "ageLookMargin", "15");
    row("age margin 10", "age_look_margin", "10", "ageLookMargin", "10");
    // A hold limit of 0 means no limit, and a sign-out time of 0 below likewise has no value.
    row("hold limit 0", "hold_limit", "0", "holdLimit", "none");
    row("hold limit 3", "hold_limit", "3", "holdLimit", "3");
    row("safe drop limit 1", "safe_drop_limit_pence", "1", "safeDropLimitPence", "1");
    row("sign-out 0", "auto_sign_out_minutes", "0", "autoSignOutMinutes", "none");
    row("sign-out 5", "auto_sign_out_minutes", "5", "autoSignOutMinutes", "5");
    // Here 0 is a real value and is kept, unlike the hold limit. Null and text give no value.
    row("refund days 0", "refund_days", "0", "refundDays", "0");
    row("refund days null", "refund_days", "null", "refundDays", "none");
    row("refund days as text", "refund_days", "\"14\"", "refundDays", "none");
    // Three cases must stay apart: null gives no threshold, a missing column gives 500, and 0 is
    // kept as a threshold of 0.
    row("variance null", "org_variance_approval_over_pence", "null", "varianceApprovalOverPence", "none");
    row("variance missing", "org_variance_approval_over_pence", "absent", "varianceApprovalOverPence", "500");
    row("variance 0", "org_variance_approval_over_pence", "0", "varianceApprovalOverPence", "0");
  }
  void numbersAreCheckedAndClamped() {
    QFETCH(QByteArray, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // rowWith takes plain character pointers for the column names, and the fetched byte arrays
    // outlive the call.
    QCOMPARE(fieldOf(TillSettings::fromRow(rowWith({{column.constData(), value.constData()}})), field), expected);
  }

  // The shop's own column is used only when the organisation's is null or missing.
  void theOrganisationsColumnComesFirst_data() {
    QTest::addColumn<QByteArray>("organisation");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QString>("expected");
    QTest::newRow("organisation's float") << QByteArray("15000") << QByteArray("10000") << "15000";
    QTest::newRow("organisation's is null") << QByteArray("null") << QByteArray("10000") << "10000";
    // The organisation's 0 is an answer, so the shop's 10000 is not used. The 0 is then read as no
    // fixed float.
    QTest::newRow("organisation's 0 is no float") << QByteArray("0") << QByteArray("10000") << "none";
    QTest::newRow("neither") << QByteArray("absent") << QByteArray("null") << "none";
  }
  void theOrganisationsColumnComesFirst() {
    QFETCH(QByteArray, organisation);
    QFETCH(QByteArray, own);
    QFETCH(QString, expected);
    const auto row =
        rowWith({{"org_fixed_float_pence", organisation.constData()}, {"fixed_float_pence", own.constData()}});
    QCOMPARE(fieldOf(TillSettings::fromRow(row), "fixedFloatPence"), expected);
  }

  void switchesFollowTheirRule_data() {
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("on");
    auto row = [](const char* name, const char* column, const char* value, const char* field, bool on) {
      QTest::newRow(name) << QByteArray(column) << QByteArray(value) << QString(field) << on;
    };
    // Paid in is on only for the integer 1: null, 2 and the text "1" all leave it off.
    row("paid in null", "paid_in_enabled", "null", "paidInEnabled", false);
    row("paid in 1", "paid_in_enabled", "1", "paidInEnabled", true);
    row("paid in 2", "paid_in_enabled", "2", "paidInEnabled", false);
    row("paid in as text", "paid_in_enabled", "\"1\"", "paidInEnabled", false);
    // Paid out works the other way round and is off only for the integer 0, so null and even the
    // text "0" leave it on.
    row("paid out null", "paid_out_enabled", "null", "paidOutEnabled", true);
    row("paid out 0", "paid_out_enabled", "0", "paidOutEnabled", false);
    row("paid out as text 0", "paid_out_enabled", "\"0\"", "paidOutEnabled", true);
    row("void null", "transaction_void_enabled", "null", "transactionVoidEnabled", false);
    row("void 1", "transaction_void_enabled", "1", "transactionVoidEnabled", true);
    row("z every day 1", "z_every_day", "1", "zEveryDay", true);
    row("x sign-out 0", "x_sign_out", "0", "xSignOut", false);
    // Direct Dojo refunds stay on when the column is null, which the refund routes tested further
    // down rely on.
    row("dojo direct null", "refund_dojo_direct", "null", "refundDojoDirect", true);
    // Only the organisation's column decides on starter keys. The shop's column of the same name
    // has no effect.
    row("shop's starter keys do not count", "starter_keys", "1", "starterKeys", false);
    row("organisation's starter keys", "org_starter_keys", "1", "starterKeys", true);
  }
  void switchesFollowTheirRule() {
    QFETCH(QByteArray, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, field);
    QFETCH(bool, on);
    QCOMPARE(switchOf(TillSettings::fromRow(rowWith({{column.constData(), value.constData()}})), field), on);
  }

  // The organisation's 0 is a decision and beats the shop's 1. Null passes the question on to the
  // shop, and with neither set the prices are on.
  void vipPricesTakeTheOrganisationsSwitchFirst_data() {
    QTest::addColumn<QByteArray>("organisation");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<bool>("on");
    QTest::newRow("organisation off") << QByteArray("0") << QByteArray("1") << false;
    QTest::newRow("organisation on") << QByteArray("1") << QByteArray("0") << true;
    QTest::newRow("only the shop's, off") << QByteArray("null") << QByteArray("0") << false;
    QTest::newRow("neither") << QByteArray("absent") << QByteArray("absent") << true;
  }
  void vipPricesTakeTheOrganisationsSwitchFirst() {
    QFETCH(QByteArray, organisation);
    QFETCH(QByteArray, own);
    QFETCH(bool, on);
    const auto row =
        rowWith({{"org_vip_colleague_prices", organisation.constData()}, {"vip_colleague_prices", own.constData()}});
    QCOMPARE(TillSettings::fromRow(row).vipColleaguePrices, on);
  }

  void reasonsRequiredAreRead_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("kinds");
    // What an unreadable value gives: every kind needs a reason. The names are in alphabetical
    // order because shown() sorts them.
    const QString all = "hold,no_sale,paid_in,refund,stock_adjustment,void";
    // Kinds that are not known are dropped, and the known ones beside them are kept.
    QTest::newRow("array with an unknown kind") << quoted(R"(["refund", "other"])") << "refund";
    // Lists come in two stored forms, a JSON array and a database array in braces, whose members
    // may be quoted or not.
    QTest::newRow("database array text") << quoted(R"({refund,"hold"})") << "hold,refund";
    QTest::newRow("bare text") << quoted("refund") << all;
    // An empty list in either form is a valid choice of no reasons at all, unlike empty text,
    // which cannot be read and gives every kind.
    QTest::newRow("empty array") << quoted("[]") << "";
    QTest::newRow("empty braces") << quoted("{}") << "";
    QTest::newRow("duplicates and spaces") << quoted(R"( ["void","void"] )") << "void";
    QTest::newRow("broken array") << quoted(R"(["void")") << all;
    // A member that matches no kind does not spoil the array: 1 is dropped and "hold" is kept.
    QTest::newRow("array of another shape") << quoted(R"([1, "hold"])") << "hold";
    QTest::newRow("empty text") << quoted("") << all;
    QTest::newRow("a number") << QByteArray("5") << all;
    QTest::newRow("null") << QByteArray("null") << all;
  }
  void reasonsRequiredAreRead() {
    QFETCH(QByteArray, value);
    QFETCH(QString, kinds);
    QCOMPARE(shown(TillSettings::fromRow(rowWith({{"reasons_required", value.constData()}})).reasonsRequired), kinds);
  }

  // The lists share their two stored forms but differ when nothing can be read: unreadable shop
  // details have no value, while a missing list of hidden money is empty, so nothing is hidden.
  void reportListsAreRead_data() {
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sections from an array") << QByteArray("x_sections") << quoted(R"(["vat","cash"])") << "cash,vat";
    QTest::newRow("sections none chosen") << QByteArray("z_sections") << quoted("{}") << "";
    // Blank parts between commas are skipped and the others trimmed, so only "vat" remains.
    QTest::newRow("sections with blank parts") << QByteArray("z_sections") << quoted("{ , vat ,}") << "vat";
    QTest::newRow("shop details unreadable") << QByteArray("x_shop_details") << quoted("address") << "none";
    QTest::newRow("shop details") << QByteArray("z_shop_details") << quoted("{address,vat}") << "address,vat";
    QTest::newRow("money hidden missing") << QByteArray("x_money_hidden") << QByteArray("absent") << "";
    QTest::newRow("money hidden") << QByteArray("z_money_hidden") << quoted(R"(["card"])") << "card";
  }
  void reportListsAreRead() {
    QFETCH(QByteArray, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    const TillSettings s = TillSettings::fromRow(rowWith({{column.constData(), value.constData()}}));
    // All six lists are put under their column names, so a row of the table picks the setting by
    // the column it wrote.
    const std::map<QByteArray, std::optional<QSet<QString>>> lists{
        {"x_sections", s.xSections},        {"z_sections", s.zSections},        {"x_shop_details", s.xShopDetails},
        {"z_shop_details", s.zShopDetails}, {"x_money_hidden", s.xMoneyHidden}, {"z_money_hidden", s.zMoneyHidden}};
    QCOMPARE(shown(lists.at(column)), expected);
  }

  void sectionOrderKeepsItsOrder() {
    const auto row = rowWith({{"x_section_order", quoted(R"(["vat", "cash", 3])")}, {"z_section_order", "\"vat\""}});
    const TillSettings s = TillSettings::fromRow(row);
    // The order is kept as a list and not a set. The number 3 becomes the text "3", as members are
    // not checked against known sections here.
    QCOMPARE(s.xSectionOrder, std::optional(QStringList{"vat", "cash", "3"}));
    // The literal is a text column holding just vat, which is neither stored form of a list, so
    // there is no order.
    QCOMPARE(s.zSectionOrder, std::nullopt);
  }

  // A known code decides and brings its own rate; the stored rate is used only when the code is
  // missing or unknown.
  void cashbackChargeVatFollowsCodeThenRate_data() {
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<int>("expectedRate");
    QTest::newRow("std") << quoted("std") << QByteArray("null") << "std" << 20;
    // The stored 20 is ignored, because "reduced" brings 5 with it.
    QTest::newRow("code wins over rate") << quoted("reduced") << QByteArray("20") << "reduced" << 5;
    QTest::newRow("exempt") << quoted("exempt") << QByteArray("20") << "exempt" << 0;
    // Codes match by exact case, so "STD" is unknown and the rate of 5 decides, giving "reduced".
    QTest::newRow("unknown code, rate 5") << quoted("STD") << QByteArray("5") << "reduced" << 5;
    QTest::newRow("rate 20") << QByteArray("null") << QByteArray("20") << "std" << 20;
    // Zero-rated and exempt both have a rate of 0, so only the code tells them apart.
    QTest::newRow("rate 0") << QByteArray("null") << QByteArray("0") << "zero" << 0;
    // A rate that belongs to no code is not kept: 17 becomes exempt at 0.
    QTest::newRow("odd rate") << QByteArray("null") << QByteArray("17") << "exempt" << 0;
    QTest::newRow("neither") << QByteArray("null") << QByteArray("null") << "exempt" << 0;
  }
  void cashbackChargeVatFollowsCodeThenRate() {
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, rate);
    QFETCH(QString, expectedCode);
    QFETCH(int, expectedRate);
    const auto s = TillSettings::fromRow(
        rowWith({{"cashback_charge_vat_code", code.constData()}, {"cashback_charge_vat_rate", rate.constData()}}));
    QCOMPARE(s.cashbackChargeVatCode, expectedCode);
    QCOMPARE(s.cashbackChargeVatRate, expectedRate);
  }

  // An empty id must read as no department, because the cashback key is not offered for a charge
  // that has none.
  void blankChargeDepartmentIsNone() {
    QCOMPARE(TillSettings::fromRow(rowWith({{"cashback_charge_department_id", quoted("")}})).cashbackChargeDepartmentId,
             std::nullopt);
    QCOMPARE(
        TillSettings::fromRow(rowWith({{"cashback_charge_department_id", quoted("d1")}})).cashbackChargeDepartmentId,
        std::optional<QString>("d1"));
  }

  void refundsGoBackToCards_data() {
    QTest::addColumn<QByteArray>("switches");  // columns set to 1, or "column=value"
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("toCard");
    QTest::newRow("dojo direct by default") << QByteArray() << "dojo" << true;
    // Dojo has two routes, direct and linked. Either one is enough, so both must be off before a
    // refund cannot go to the card.
    QTest::newRow("dojo with both routes off") << QByteArray("refund_dojo_direct=0") << "dojo" << false;
    QTest::newRow("dojo linked only") << QByteArray("refund_dojo_direct=0 refund_dojo_linked") << "dojo" << true;
    // Cash only overrides the provider switches, including the direct Dojo route that is on by
    // default.
    QTest::newRow("cash only stops all") << QByteArray("refund_cash_only refund_teya") << "dojo" << false;
    QTest::newRow("cash only stops teya") << QByteArray("refund_cash_only refund_teya") << "teya" << false;
    QTest::newRow("teya off by default") << QByteArray() << "teya" << false;
    QTest::newRow("teya switched on") << QByteArray("refund_teya") << "teya" << true;
    QTest::newRow("paymentsave switched on") << QByteArray("refund_paymentsave") << "paymentsave" << true;
    // A provider the settings do not know gets no card refunds, whatever switches are on.
    QTest::newRow("unknown provider") << QByteArray("refund_teya refund_paymentsave") << "square" << false;
  }
  void refundsGoBackToCards() {
    QFETCH(QByteArray, switches);
    QFETCH(QString, provider);
    QFETCH(bool, toCard);
    TableRow row = rowWith({});
    // Splitting empty text still gives one empty item, which is skipped so that the default rows
    // add no column.
    for (const QByteArray& item : switches.split(' ')) {
      if (item.isEmpty()) continue;
      const QList<QByteArray> parts = item.split('=');
      // Values are stored as JSON integers, because a switch given as text would not be read as 1
      // or 0. An item without "=" means 1.
      row[parts[0].toStdString()] = parts.size() > 1 ? parts[1].toInt() : 1;
    }
    QCOMPARE(TillSettings::fromRow(row).refundsToCard(provider), toCard);
  }

  // The key needs cashback switched on, and a charge needs a department to be booked to. Without a
  // sale, there must also be a charge that applies.
  void cashbackKeyIsOffered_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("charge");
    QTest::addColumn<bool>("department");
    QTest::addColumn<bool>("chargeApplies");
    QTest::addColumn<bool>("withSale");
    QTest::addColumn<bool>("offered");
    QTest::newRow("cashback off") << false << 0 << false << true << true << false;
    QTest::newRow("no charge") << true << 0 << false << true << true << true;
    // A charge of 50 with no department hides the key, while the row above needs no department
    // because nothing is charged.
    QTest::newRow("charge without department") << true << 50 << false << true << true << false;
    QTest::newRow("charge with department") << true << 50 << true << true << true << true;
    QTest::newRow("alone, charged") << true << 50 << true << true << false << true;
    // The charge is set but waived, so cashback alone would bring in nothing and is not offered,
    // just as with a charge of 0.
    QTest::newRow("alone, charge waived") << true << 50 << true << false << false << false;
    QTest::newRow("alone, no charge") << true << 0 << false << true << false << false;
  }
  void cashbackKeyIsOffered() {
    QFETCH(bool, enabled);
    QFETCH(int, charge);
    QFETCH(bool, department);
    QFETCH(bool, chargeApplies);
    QFETCH(bool, withSale);
    QFETCH(bool, offered);
    TableRow row = rowWith({});
    // Written as 1 or 0, as the columns store switches, and not as a JSON boolean.
    row["cashback_enabled"] = enabled ? 1 : 0;
    row["cashback_charge_pence"] = charge;
    // Without a department the column is left out, which reads as none.
    if (department) row["cashback_charge_department_id"] = "charges";
    QCOMPARE(TillSettings::fromRow(row).cashbackKeyOffered(chargeApplies, withSale), offered);
  }
};

// Only a core application is created, so these tests need no display.
QTEST_GUILESS_MAIN(TestTillSettings)
#include "tst_till_settings.moc"
