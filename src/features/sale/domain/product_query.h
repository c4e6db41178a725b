// What staff typed to find products in the grid, the price check or the
// refund dialog, with the filters of the screen, and the word rules that
// the till's database search and the demo search share: how typed text is
// split into words, the spellings an amount may take, and the one-slip
// tolerance of the retry after a search finds nothing.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

#include "keelson/catalogue/product.h"

struct ProductQuery {
  QString text{};
  std::optional<QString> departmentId{};  // only products of this department
  bool favouritesOnly = false;
  bool rangedOnly = false;  // only products the shop ranges
  bool nearWords = false;   // the one-slip retry may run

  bool operator==(const ProductQuery&) const = default;

  [[nodiscard]] ProductQuery copyWith(const QString& newText) const;
  // Whether the product is one this query finds (the demo shop's search).
  [[nodiscard]] bool matches(const Product& product) const;
};

size_t qHash(const ProductQuery& query, size_t seed = 0) noexcept;

// Lower-cased, apostrophes and the grave accent dropped, every run of white
// space, "-", "_", "/" and "," made one blank, trimmed.
QString searchable(const QString& text);
QList<QString> searchWords(const QString& text);
// The word and, for an amount such as 500ml, also "500 ml".
QList<QString> wordForms(const QString& word);
bool isNameSearch(const QString& text);
// Two characters or fewer, not all digits: the screens do not search it.
bool isTooShortToSearch(const QString& text);

// Long enough and free of digits for the one-slip retry.
bool mayHaveSlip(const QString& word);
// Whether `word` is one changed, added or left-out character from the start
// of `other` (so a typed word may be one slip from the start of a longer word).
bool oneSlipFrom(const QString& word, const QString& other);
// Whether a word (its forms) occurs in an index row's words, or, when it may
// have a slip, is one slip from one of them.
bool nearlyMatches(const QList<QString>& forms, const QString& rowWords);
