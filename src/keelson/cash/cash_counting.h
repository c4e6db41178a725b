// How the shop counts its drawer: whether counts are taken blind (without
// showing the expected cash) and which notes and coins the count asks for.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/cash/table_row.h"

struct CashCounting {
  bool blindClosing = true;
  QList<qint64> denominations{};  // pence, largest first

  bool operator==(const CashCounting&) const = default;

  // Blind closing and every note and coin of the currency.
  [[nodiscard]] static CashCounting standard(const QString& currencyCode);
  // From the organisation's settings row (cash_denominations, blind_closing),
  // or standard when there is none. cash_denominations is a JSON array of the
  // chosen amounts in text; anything else counts as no choice.
  [[nodiscard]] static CashCounting fromRow(const std::optional<TableRow>& row, const QString& currencyCode);
};
