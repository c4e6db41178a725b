/*
 * Turns the shop's settings row into a TillSettings and answers two questions from it: whether a
 * refund may go to a card, and whether the cashback key shows. fromRow passes each column through
 * a helper or a range check, so a missing, mistyped or out-of-range value ends as a default, a
 * limit or none. The helpers keep "unreadable" apart from "empty", because an empty list is a real
 * choice by the shop.
 */
#include "keelson/cash/till_settings.h"

#include <algorithm>

namespace {

std::optional<std::int64_t> atLeastOne(const TableRow& row, const char* column) {
  const auto value = wholeColumn(row, column);
  // 0 and negative numbers read like a missing column, so a limit of 0 becomes none.
  if (!value || *value < 1) return std::nullopt;
  return value;
}

std::optional<int> atLeastOneInt(const TableRow& row, const char* column) {
  const auto value = atLeastOne(row, column);
  // Checked before the cast, so a number too large for an int becomes none and cannot wrap into a
  // different limit.
  if (!value || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

QString memberText(const TableRow& member) {
  if (member.is_string()) return QString::fromStdString(member.get_ref<const std::string&>());
  // A member that is not text is kept as its JSON form, so 5 becomes "5".
  return QString::fromStdString(member.dump());
}

// A list column holds a JSON array ("[...]") or the database's array text
// ("{a,\"b\"}"); anything else, including an empty text, is unreadable.
std::optional<QStringList> listColumn(const TableRow& row, const char* column) {
  const QString text = textColumn(row, column).value_or(QString()).trimmed();
  // A NULL, a missing column and a value that is not text all arrive here as empty text, and the
  // caller then applies its own default.
  if (text.isEmpty()) return std::nullopt;
  if (text.startsWith(u'[')) {
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
    // array and so reads as none.
    const TableRow decoded = TableRow::parse(text.toStdString(), nullptr, false);
    if (!decoded.is_array()) return std::nullopt;
    QStringList members;
    for (const auto& member : decoded) members << memberText(member);
    return members;
  }
  if (text.startsWith(u'{') && text.endsWith(u'}')) {
    QStringList members;
    // The braces are cut off first, then blank parts are skipped, so {} gives an empty list and
    // {a,"b"} gives a and b.
    for (const QString& part : text.mid(1, text.size() - 2).split(u',')) {
      const QString trimmed = part.trimmed();
      if (trimmed.isEmpty()) continue;
      members << QString(trimmed).remove(u'"');
    }
    return members;
  }
  return std::nullopt;
}

std::optional<QSet<QString>> setColumn(const TableRow& row, const char* column) {
  const auto list = listColumn(row, column);
  if (!list) return std::nullopt;
  return QSet<QString>(list->begin(), list->end());
}

QSet<QString> allOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

QSet<QString> reasonsRequiredOf(const TableRow& row) {
  const auto list = listColumn(row, "reasons_required");
  // An unreadable list asks for a reason on every kind, but an empty one asks for none. Names
  // outside reasonKinds() are dropped.
  if (!list) return allOf(reasonKinds());
  QSet<QString> kinds;
  for (const QString& member : *list)
    if (reasonKinds().contains(member)) kinds.insert(member);
  return kinds;
}

std::optional<int> safeDropWarnPercentOf(const TableRow& row) {
  // A NULL column turns the warning off, while a missing one gives 90. wholeColumn returns none
  // for both, so this test has to come first. Numbers outside 50 to 99 also give 90.
  if (row.contains("safe_drop_warn_percent") && row.at("safe_drop_warn_percent").is_null()) return std::nullopt;
  const auto value = wholeColumn(row, "safe_drop_warn_percent");
  if (value && *value >= 50 && *value <= 99) return static_cast<int>(*value);
  return 90;
}

QString vatCodeOf(const TableRow& row) {
  const QString code = textColumn(row, "cashback_charge_vat_code").value_or(QString());
  // A known code wins over the rate. Otherwise the rate decides, so an unknown code with rate 5
  // gives "reduced"; a missing rate becomes -1 and falls to "exempt".
  if (code == "std" || code == "reduced" || code == "zero" || code == "exempt") return code;
  switch (wholeColumn(row, "cashback_charge_vat_rate").value_or(-1)) {
    case 20:
      return QStringLiteral("std");
    case 5:
      return QStringLiteral("reduced");
    case 0:
      return QStringLiteral("zero");
    default:
      return QStringLiteral("exempt");
  }
}

// "zero" and "exempt" both give 0, so the code cannot be worked back from the rate and both are
// kept.
int vatRateOf(const QString& code) {
  if (code == "std") return 20;
  if (code == "reduced") return 5;
  return 0;
}

// The organisation's column when it holds a value, else the shop row's own.
const char* organisationFirst(const TableRow& row, const char* organisationColumn, const char* shopColumn) {
  // Only presence is tested, not range: an organisation float of 0 beats a shop float of 5000, and
  // atLeastOne then reads it as none.
  return columnOf(row, organisationColumn) ? organisationColumn : shopColumn;
}

}  // namespace

const QStringList& reasonKinds() {
  // Built once and kept until the program ends, so the returned reference stays valid.
  static const QStringList kinds{"refund", "void", "no_sale", "stock_adjustment", "paid_in", "hold"};
  return kinds;
}

const QStringList& reportSections() {
  static const QStringList sections{"glance",    "sold",   "other_sales", "department_refunds", "payments",
                                    "suppliers", "cash",   "notes_coins", "other_money",        "loss_prevention",
                                    "vat",       "counts", "hourly",      "till_checks",        "loyalty"};
  return sections;
}

TillSettings TillSettings::noSettings() {
  TillSettings settings;
  // Adds "void" and "paid_in" to the four kinds of the struct's default.
  settings.reasonsRequired = allOf(reasonKinds());
  return settings;
}

TillSettings TillSettings::fromRow(const std::optional<TableRow>& given) {
  // Organisation columns in a row without a site_id are not applied either.
  if (!given || !columnOf(*given, "site_id")) return noSettings();
  const TableRow& row = *given;
  TillSettings s;
  s.paidInEnabled = onWhenOne(row, "paid_in_enabled");
  s.paidOutEnabled = onUnlessZero(row, "paid_out_enabled");
  s.holdLimit = atLeastOneInt(row, "hold_limit");
  s.reasonsRequired = reasonsRequiredOf(row);
  s.safeDropLimitPence = atLeastOne(row, "safe_drop_limit_pence");
  s.safeDropWarnPercent = safeDropWarnPercentOf(row);
  s.cashbackEnabled = onWhenOne(row, "cashback_enabled");
  const auto cashbackMax = wholeColumn(row, "cashback_max_pence");
  // Too small gives the default, too large is capped: 50 becomes 5000 and 20000 becomes 10000.
  s.cashbackMaxPence = !cashbackMax || *cashbackMax < 100 ? 5000 : std::min<std::int64_t>(*cashbackMax, 10000);
  const auto charge = wholeColumn(row, "cashback_charge_pence");
  // Outside 0 to 1000 the charge is dropped, not capped: 1500 becomes 0.
  s.cashbackChargePence = charge && *charge >= 0 && *charge <= 1000 ? *charge : 0;
  s.cashbackChargeDepartmentId = textColumn(row, "cashback_charge_department_id");
  // An empty id becomes none, so cashbackKeyOffered only has to ask whether there is one.
  if (s.cashbackChargeDepartmentId && s.cashbackChargeDepartmentId->isEmpty()) s.cashbackChargeDepartmentId.reset();
  s.cashbackChargeVatCode = vatCodeOf(row);
  // Taken from the code settled just above, not from the rate column, so the two always agree.
  s.cashbackChargeVatRate = vatRateOf(s.cashbackChargeVatCode);
  s.fixedFloatPence = atLeastOne(row, organisationFirst(row, "org_fixed_float_pence", "fixed_float_pence"));
  // A row lacking this column turns it off, while noSettings keeps the struct's true.
  s.transactionVoidEnabled = onWhenOne(row, "transaction_void_enabled");
  s.voidLineApproval = onWhenOne(row, "void_line_approval");
  s.openDrawerCounting = onUnlessZero(row, "open_drawer_counting");
  s.shiftChangeCount = onUnlessZero(row, "shift_change_count");
  s.autoSignOutMinutes = atLeastOneInt(row, "auto_sign_out_minutes");
  const auto keepDays = wholeColumn(row, "keep_sales_days");
  // Out-of-range values go back to 7 and are not clamped: 400 days gives 7, not 365.
  s.keepSalesDays = keepDays && *keepDays >= 1 && *keepDays <= 365 ? static_cast<int>(*keepDays) : 7;
  const auto margin = wholeColumn(row, "age_look_margin");
  // An empty optional equals neither number, so the value is read only when it is set.
  s.ageLookMargin = margin == 10 || margin == 15 ? static_cast<int>(*margin) : 7;
  s.zPrint = onUnlessZero(row, "z_print");
  s.xPrint = onUnlessZero(row, "x_print");
  s.xFloatCount = onUnlessZero(row, "x_float_count");
  s.xEndCount = onUnlessZero(row, "x_end_count");
  s.xSafeDrop = onUnlessZero(row, "x_safe_drop");
  s.xCumulativeDay = onWhenOne(row, "x_cumulative_day");
  s.xSignOut = onUnlessZero(row, "x_sign_out");
  s.zEveryDay = onWhenOne(row, "z_every_day");
  s.zEachTill = onWhenOne(row, "z_each_till");
  // An unreadable list prints all sections, a readable empty one none. The section orders and shop
  // details below stay none when unreadable.
  s.xSections = setColumn(row, "x_sections").value_or(allOf(reportSections()));
  s.zSections = setColumn(row, "z_sections").value_or(allOf(reportSections()));
  s.xSectionOrder = listColumn(row, "x_section_order");
  s.zSectionOrder = listColumn(row, "z_section_order");
  s.xShopDetails = setColumn(row, "x_shop_details");
  s.zShopDetails = setColumn(row, "z_shop_details");
  s.xMoneyHidden = setColumn(row, "x_money_hidden").value_or(QSet<QString>{});
  s.zMoneyHidden = setColumn(row, "z_money_hidden").value_or(QSet<QString>{});
  s.vipColleaguePrices = onUnlessZero(row, organisationFirst(row, "org_vip_colleague_prices", "vip_colleague_prices"));
  s.starterKeys = onWhenOne(row, "org_starter_keys");
  // Here too a NULL differs from a missing column: NULL gives none, so no variance needs approval,
  // while a missing column gives 500.
  s.varianceApprovalOverPence =
      row.contains("org_variance_approval_over_pence") ? wholeColumn(row, "org_variance_approval_over_pence") : 500;
  s.refundCashOnly = onWhenOne(row, "refund_cash_only");
  s.refundDojoLinked = onWhenOne(row, "refund_dojo_linked");
  s.refundDojoDirect = onUnlessZero(row, "refund_dojo_direct");
  s.refundTeya = onWhenOne(row, "refund_teya");
  s.refundPaymentsave = onWhenOne(row, "refund_paymentsave");
  // 0 and negative days are kept, unlike with atLeastOneInt; only a number that does not fit an
  // int is left out.
  if (const auto days = wholeColumn(row, "refund_days"); days && *days >= INT32_MIN && *days <= INT32_MAX)
    s.refundDays = static_cast<int>(*days);
  s.wastageSlipCost = onWhenOne(row, "wastage_slip_cost");
  s.reopenApproval = onUnlessZero(row, "reopen_approval");
  s.noReceiptRefund = onUnlessZero(row, "no_receipt_refund");
  s.refundsEnabled = onUnlessZero(row, "refunds_enabled");
  return s;
}

bool TillSettings::refundsToCard(const QString& provider) const {
  // Cash-only overrides every provider switch below. A provider not named here is refused.
  if (refundCashOnly) return false;
  if (provider == "dojo") return refundDojoLinked || refundDojoDirect;
  if (provider == "teya") return refundTeya;
  if (provider == "paymentsave") return refundPaymentsave;
  return false;
}

bool TillSettings::cashbackKeyOffered(bool chargeApplies, bool withSaleAllowed) const {
  if (!cashbackEnabled) return false;
  // A charge with no department hides the key altogether, even where cashback may go with a sale.
  if (cashbackChargePence != 0 && !cashbackChargeDepartmentId) return false;
  // Without a sale the key needs a charge that applies: 50 pence with a department shows it, a
  // charge of 0 does not.
  return withSaleAllowed || (chargeApplies && cashbackChargePence > 0);
}
