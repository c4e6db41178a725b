// The shop's voucher tender as the till offers it: the name staff and
// customers see, and whether taking it opens the drawer.
#pragma once

#include <QString>

#include <optional>

#include "keelson/cash/table_row.h"

struct VoucherTender {
  QString name = QStringLiteral("Voucher");
  bool opensDrawer = true;

  bool operator==(const VoucherTender&) const = default;

  // From the shop's voucher tender row: its trimmed name ("Voucher" when that
  // is blank), opening the drawer unless opens_drawer is 0. No row gives the
  // plain voucher.
  [[nodiscard]] static VoucherTender fromRow(const std::optional<TableRow>& row);
};
