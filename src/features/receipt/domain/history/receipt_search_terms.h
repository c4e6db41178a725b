// What a receipt search asks for and how it is worded on screen: the search
// by receipt number (a typed or scanned number, the text of a receipt link,
// or part of a number) and the search by shop day, time of day and amount;
// the tags that sum the search up and the texts of a found sale's row.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/sale_lookup.h"
#include "keelson/receipt/sale_record.h"

class SaleRepository;

// A number search as the till understands the text typed or scanned.
struct NumberSearch {
  enum class Kind {
    receipt,  // a whole receipt or refund number, normalised
    token,    // the token of a scanned receipt link
    part,     // any other text: part of a receipt number
  };
  Kind kind = Kind::part;
  QString query{};  // the trimmed text as typed
  QString value{};  // the number, the token, or the query

  bool operator==(const NumberSearch&) const = default;

  // None for blank text.
  [[nodiscard]] static std::optional<NumberSearch> of(const QString& text);
  // A whole number or a token names one sale at most, so it never has more to show.
  [[nodiscard]] bool findsOne() const { return kind != Kind::part; }
  // "Receipt <number>", "Scanned receipt", or "Receipt <query>".
  [[nodiscard]] QString tag() const;
  // The sales found, at most `limit`: the one sale of a number or token,
  // else every sale whose number holds the query, newest first.
  [[nodiscard]] QCoro::Task<QList<SaleRecord>> run(SaleRepository& sales, int limit) const;
};

// A search by day: the shop day, the time of day when one was chosen, and
// the exact total when one was typed.
struct DaySearch {
  QDate day{};
  int daysBack = 0;  // 0 for today
  std::optional<QTime> time{};
  std::optional<std::int64_t> pence{};

  bool operator==(const DaySearch&) const = default;

  // Typed amount text that is blank or cannot be read searches without an amount.
  [[nodiscard]] static std::optional<std::int64_t> amountOf(const QString& text);
  [[nodiscard]] SaleLookup lookup() const;
  // The day's tag, then "Around <time>" and the amount when given.
  [[nodiscard]] QStringList tags() const;
};

// "Today · Tue 9 Mar", "Yesterday · Mon 8 Mar", or "Sun 7 Mar".
[[nodiscard]] QString searchDayLabel(QDate day, int daysBack);
// "Today", "Yesterday", or "Sun 7 Mar".
[[nodiscard]] QString searchDayTag(QDate day, int daysBack);
// "9:05 AM".
[[nodiscard]] QString clockText(QTime time);
// Whole days from the picked day back to today (0 for today).
[[nodiscard]] int daysBackTo(QDate picked, QDate today);

// One found sale as its row shows it.
struct FoundSaleRow {
  QString id{};
  QString time{};     // on the shop's clock, "9:05 AM"
  QString receipt{};  // the receipt number
  QString till{};     // "Till 3", blank when the number does not tell
  QString items{};    // "1 item", "3 items"
  bool voided = false;
  QString total{};

  bool operator==(const FoundSaleRow&) const = default;

  [[nodiscard]] static FoundSaleRow of(const SaleRecord& sale);
};

inline constexpr int kSearchPage = 20;
