/*
 * Builds the voucher tender from its row, with defaults for what is left blank.
 */
#include "keelson/cash/voucher_tender.h"

VoucherTender VoucherTender::fromRow(const std::optional<TableRow>& row) {
  if (!row) return VoucherTender{};
  // Trimmed before the blank test, so a name of spaces also becomes "Voucher".
  const QString name = textColumn(*row, "name").value_or(QString()).trimmed();
  return VoucherTender{.name = name.isEmpty() ? QStringLiteral("Voucher") : name,
                       .opensDrawer = onUnlessZero(*row, "opens_drawer")};
}
