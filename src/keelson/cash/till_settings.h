// The shop's rules for how the till behaves (reasons, paid in and out, safe
// drops, cashback, floats, voids, counts, X and Z reports, refunds, sign-out),
// read once from the shop's settings row with every value checked, clamped or
// defaulted, so nothing else in the till reads those columns itself.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "keelson/cash/table_row.h"

struct TillSettings {
  bool paidInEnabled = false;
  bool paidOutEnabled = true;
  std::optional<int> holdLimit{};
  // The action kinds that need a reason. While settings load the till asks for
  // fewer than when the shop has no settings at all (see noSettings).
  QSet<QString> reasonsRequired{"refund", "no_sale", "stock_adjustment", "hold"};
  std::optional<std::int64_t> safeDropLimitPence{};
  std::optional<int> safeDropWarnPercent = 90;  // none: no warning before the limit
  bool cashbackEnabled = false;
  std::int64_t cashbackMaxPence = 5000;
  std::int64_t cashbackChargePence = 0;
  std::optional<QString> cashbackChargeDepartmentId{};
  QString cashbackChargeVatCode = "exempt";  // "std", "reduced", "zero" or "exempt"
  int cashbackChargeVatRate = 0;             // 20, 5 or 0, following the code
  std::optional<std::int64_t> fixedFloatPence{};
  bool transactionVoidEnabled = true;
  bool voidLineApproval = false;
  bool openDrawerCounting = true;
  bool shiftChangeCount = true;
  std::optional<int> autoSignOutMinutes{};
  int keepSalesDays = 7;
  int ageLookMargin = 7;
  bool zPrint = true;
  bool xPrint = true;
  bool xFloatCount = true;
  bool xEndCount = true;
  bool xSafeDrop = true;
  bool xCumulativeDay = false;
  bool xSignOut = true;
  bool zEveryDay = false;
  bool zEachTill = false;
  // Report sections printed; none means all of them.
  std::optional<QSet<QString>> xSections{};
  std::optional<QSet<QString>> zSections{};
  std::optional<QStringList> xSectionOrder{};
  std::optional<QStringList> zSectionOrder{};
  // Shop details printed at the head of the report; none leaves it to the report.
  std::optional<QSet<QString>> xShopDetails{};
  std::optional<QSet<QString>> zShopDetails{};
  QSet<QString> xMoneyHidden{};
  QSet<QString> zMoneyHidden{};
  bool vipColleaguePrices = true;
  bool starterKeys = false;
  std::optional<std::int64_t> varianceApprovalOverPence = 500;  // none: no approval for any variance
  bool refundCashOnly = false;
  bool refundDojoLinked = false;
  bool refundDojoDirect = true;
  bool refundTeya = false;
  bool refundPaymentsave = false;
  std::optional<int> refundDays{};  // none: no refund limit
  bool wastageSlipCost = false;
  bool reopenApproval = true;
  bool noReceiptRefund = true;
  bool refundsEnabled = true;

  bool operator==(const TillSettings&) const = default;

  // The value for a shop without settings: like the loading default, but every
  // action kind needs a reason. A screen that must not wait for the settings
  // falls back to it.
  [[nodiscard]] static TillSettings noSettings();
  // The settings of one combined row (the shop's row with the organisation's
  // columns org_fixed_float_pence, org_vip_colleague_prices, org_starter_keys
  // and org_variance_approval_over_pence). No row, or a row with no site_id
  // (the shop has no settings row of its own), gives noSettings. A few
  // settings tell a missing column apart from a NULL one.
  [[nodiscard]] static TillSettings fromRow(const std::optional<TableRow>& row);

  [[nodiscard]] bool needsReason(const QString& actionKind) const { return reasonsRequired.contains(actionKind); }
  [[nodiscard]] bool paidInNeedsReason() const { return needsReason(QStringLiteral("paid_in")); }
  // Whether a refund may go back to a card taken through this provider.
  [[nodiscard]] bool refundsToCard(const QString& provider) const;
  // Whether the till offers its cashback key, given whether the cashback
  // charge applies and whether cashback may go with a sale.
  [[nodiscard]] bool cashbackKeyOffered(bool chargeApplies, bool withSaleAllowed) const;
};

// The six action kinds that can need a reason.
[[nodiscard]] const QStringList& reasonKinds();
// The fifteen sections of the X and Z reports, in printing order.
[[nodiscard]] const QStringList& reportSections();
