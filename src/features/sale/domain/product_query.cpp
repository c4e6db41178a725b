/*
 * Decides which products a typed text finds. The text and the product's own words both go through
 * searchable, so case and punctuation cannot keep them apart. ProductQuery::matches tests a whole
 * product and forgives no slips, while nearlyMatches tests one word's forms against a row's words
 * and tolerates a single slip.
 */
#include "features/sale/domain/product_query.h"

#include <QRegularExpression>

#include "features/sale/domain/plu_rules.h"

namespace {

// White space counts as neither kind, so "50 12" and an empty text both give false.
bool holdsNonDigit(const QString& text) {
  for (const QChar c : text) {
    if (!c.isDigit() && !c.isSpace()) return true;
  }
  return false;
}

bool holdsDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// One slip apart: one character changed, added or left out.
bool withinOne(const QString& a, const QString& b) {
  const qsizetype gap = a.size() - b.size();
  if (gap > 1 || gap < -1) return false;
  const qsizetype shorter = std::min(a.size(), b.size());
  qsizetype at = 0;
  while (at < shorter && a[at] == b[at]) ++at;
  // With equal lengths the rest after the first difference must agree: "mulk" and "milk" differ at
  // 1 and share "lk". Two swapped letters, as in "mlik", are two changes and fail.
  if (gap == 0) return at == a.size() || a.mid(at + 1) == b.mid(at + 1);
  const QString& longer = gap > 0 ? a : b;
  const QString& other = gap > 0 ? b : a;
  // Skips the extra character in the longer text: "milk" and "mik" part at 2, and "k" equals "k".
  return longer.mid(at + 1) == other.mid(at);
}

}  // namespace

ProductQuery ProductQuery::copyWith(const QString& newText) const {
  ProductQuery copy = *this;
  copy.text = newText;
  return copy;
}

bool ProductQuery::matches(const Product& product) const {
  // The filters come first, so even an exact barcode does not find a product they exclude.
  if (product.deleted || !product.active) return false;
  if (departmentId && product.departmentId != *departmentId) return false;
  if (favouritesOnly && !product.favourite) return false;
  if (rangedOnly && !product.ranged) return false;
  const QString wanted = text.trimmed().toLower();
  if (wanted.isEmpty()) return product.inShop;
  // Codes are compared before the shop and length tests below, so a two-digit PLU works and a
  // product outside the shop can still be found.
  if (product.barcode && wanted == product.barcode->toLower()) return true;
  if (product.pluCode) {
    if (wanted == product.pluCode->toLower()) return true;
    // Typing 42 also finds a product stored as 000042.
    if (PluRules::writtenAs(wanted).contains(*product.pluCode)) return true;
  }
  if (!product.inShop || wanted.size() <= 2) return false;
  const QString words = searchable(QStringList{product.brandName.value_or(QString()), product.name,
                                               product.customName.value_or(QString()), product.size.value_or(QString())}
                                       .join(QLatin1Char(' ')));
  const QList<QString> typed = searchWords(wanted);
  if (typed.isEmpty()) return false;
  // Each typed word must occur, in at least one of its forms, anywhere in the product's words,
  // even inside a longer word; their order does not matter.
  for (const QString& word : typed) {
    const QList<QString> forms = wordForms(word);
    if (std::none_of(forms.begin(), forms.end(), [&](const QString& form) { return words.contains(form); }))
      return false;
  }
  return true;
}

size_t qHash(const ProductQuery& query, size_t seed) noexcept {
  // Hashing has_value separately tells no department from an empty one, which value_or alone would
  // merge.
  return qHashMulti(seed, query.text, query.departmentId.has_value(), query.departmentId.value_or(QString()),
                    query.favouritesOnly, query.rangedOnly, query.nearWords);
}

QString searchable(const QString& text) {
  static const QRegularExpression dropped(QStringLiteral("['\u2019\u2018`]"));
  static const QRegularExpression gaps(QStringLiteral("[\\s\\-_/,]+"));
  QString out = text.toLower();
  // Dropped, not blanked, so "baker's" becomes "bakers", whereas "semi-skimmed" becomes two words.
  out.remove(dropped);
  out.replace(gaps, QStringLiteral(" "));
  return out.trimmed();
}

QList<QString> searchWords(const QString& text) { return searchable(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QList<QString> wordForms(const QString& word) {
  // Expects lower-case input, as searchWords gives: "1.5l" also yields "1.5 l", but "500ML" would
  // stay a single form.
  static const QRegularExpression amount(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ml|cl|l|ltr|g|kg|pk)$"));
  const QRegularExpressionMatch match = amount.match(word);
  if (!match.hasMatch()) return {word};
  return {word, match.captured(1) + QLatin1Char(' ') + match.captured(2)};
}

bool isNameSearch(const QString& text) { return text.trimmed().size() >= 3 && holdsNonDigit(text); }

bool isTooShortToSearch(const QString& text) { return text.trimmed().size() <= 2 && holdsNonDigit(text); }

bool mayHaveSlip(const QString& word) { return word.size() >= 4 && !holdsDigit(word); }

bool oneSlipFrom(const QString& word, const QString& other) {
  // Tries the starts of the other word that are one shorter, equal and one longer: "yogurt" fails
  // against "yoghu" and "yoghur" but matches "yoghurt" at the start of "yoghurts".
  for (qsizetype length = word.size() - 1; length <= word.size() + 1; ++length) {
    if (length < 1 || other.size() < length) continue;
    if (withinOne(word, other.left(length))) return true;
  }
  return false;
}

bool nearlyMatches(const QList<QString>& forms, const QString& rowWords) {
  const QString words = rowWords.toLower();
  for (const QString& form : forms) {
    if (words.contains(form)) return true;
  }
  // Only the first form, the word as typed, gets the slip test.
  if (forms.isEmpty() || !mayHaveSlip(forms.first())) return false;
  const QList<QString> pieces = words.split(QLatin1Char(' '));
  return std::any_of(pieces.begin(), pieces.end(),
                     [&](const QString& piece) { return oneSlipFrom(forms.first(), piece); });
}
