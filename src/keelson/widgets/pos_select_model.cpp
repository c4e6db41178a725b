/*
 * Derives what a drop-down shows from its items, value and search text. PosSelectModel stores
 * these inputs; the label, rows and widths are worked out afresh on each read, and setters emit
 * changed() after storing so that QML reads them again. rows() filters through selectSearchMatches
 * and marks each row through choosable(), and submitted() takes its answer from those same rows.
 * selectMenuPlace needs no model state, only the measurements passed in.
 */
#include "keelson/widgets/pos_select_model.h"

#include <QRegularExpression>

#include <algorithm>

#include "keelson/theme/pos_theme.h"

namespace {
QStringList wordsOf(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.toLower().split(space, Qt::SkipEmptyParts);
}

QVariant valueOf(const QVariant& item) { return item.toMap().value(QStringLiteral("value")); }
QString labelOf(const QVariant& item) { return item.toMap().value(QStringLiteral("label")).toString(); }
}  // namespace

bool selectSearchMatches(const QString& search, const QString& label, const QString& searchWords) {
  const QStringList wanted = wordsOf(search);
  if (wanted.isEmpty()) return true;
  const QStringList words = wordsOf(label + QLatin1Char(' ') + searchWords);
  // Order does not matter, and two parts may match the same word: "te gr" finds "Green Tea", "een"
  // does not.
  return std::all_of(wanted.begin(), wanted.end(), [&words](const QString& part) {
    return std::any_of(words.begin(), words.end(), [&part](const QString& word) { return word.startsWith(part); });
  });
}

SelectMenuWidths selectMenuWidths(std::optional<double> fieldWidth) {
  if (!fieldWidth) return {180, 360, 172, 172};
  const double w = *fieldWidth;
  // A field 200 wide gives a menu of 200 to 320, rows of at least 192 and a search box of 184.
  return {w, w + 120, w - 8, w - 16};
}

double selectFieldHeight() {
  const PosTheme& theme = currentPosTheme();
  return theme.fieldPaddingY * 2 + 22;
}

void PosSelectModel::setItems(const QVariantList& items) {
  if (items == _items) return;
  _items = items;
  emit changed();
}

void PosSelectModel::setValue(const QVariant& value) {
  // QVariant equality compares numbers across types, so 1 equals 1.0; the type check lets such a
  // change through.
  if (value == _value && value.metaType() == _value.metaType()) return;
  _value = value;
  emit changed();
}

void PosSelectModel::setDisabled(const QVariantList& disabled) {
  if (disabled == _disabled) return;
  _disabled = disabled;
  emit changed();
}

void PosSelectModel::setDetails(const QVariantMap& details) {
  if (details == _details) return;
  _details = details;
  emit changed();
}

void PosSelectModel::setSearchWords(const QVariantMap& words) {
  if (words == _searchWords) return;
  _searchWords = words;
  emit changed();
}

void PosSelectModel::setSearchAbove(int count) {
  if (count == _searchAbove) return;
  _searchAbove = count;
  emit changed();
}

void PosSelectModel::setSearchText(const QString& text) {
  if (text == _searchText) return;
  _searchText = text;
  emit changed();
}

void PosSelectModel::setFieldWidth(double width) {
  if (width == _fieldWidth) return;
  _fieldWidth = width;
  emit changed();
}

std::optional<qsizetype> PosSelectModel::currentIndex() const {
  // Without this test an unset value would match an item that has no "value" entry, as both are
  // invalid.
  if (!_value.isValid() || _value.isNull()) return std::nullopt;
  for (qsizetype i = 0; i < _items.size(); ++i) {
    if (valueOf(_items[i]) == _value) return i;
  }
  return std::nullopt;
}

bool PosSelectModel::hasLabel() const { return currentIndex().has_value(); }

QString PosSelectModel::label() const {
  const std::optional<qsizetype> index = currentIndex();
  return index ? labelOf(_items[*index]) : QString();
}

QString PosSelectModel::detail() const {
  // A value that is not among the items shows no detail, even if details has an entry for it.
  if (!hasLabel()) return {};
  return _details.value(_value.toString()).toString();
}

// Counts all items, not the filtered rows, so typing cannot switch the search off. A limit of 8
// needs at least 9 items.
bool PosSelectModel::searches() const { return _searchAbove >= 0 && _items.size() > _searchAbove; }

bool PosSelectModel::choosable(const QVariant& value) const {
  const bool known =
      std::any_of(_items.begin(), _items.end(), [&value](const QVariant& item) { return valueOf(item) == value; });
  if (!known) return false;
  return value == _value || !_disabled.contains(value);
}

QVariantList PosSelectModel::rows() const {
  // Search text left over while the search is off is ignored, and an empty search shows every
  // item.
  const QString search = searches() ? _searchText : QString();
  QVariantList shown;
  for (const QVariant& item : _items) {
    const QVariant value = valueOf(item);
    const QString key = value.toString();
    if (!selectSearchMatches(search, labelOf(item), _searchWords.value(key).toString())) continue;
    shown.append(QVariantMap{{QStringLiteral("value"), value},
                             {QStringLiteral("label"), labelOf(item)},
                             {QStringLiteral("detail"), _details.value(key).toString()},
                             {QStringLiteral("current"), hasLabel() && value == _value},
                             {QStringLiteral("choosable"), choosable(value)}});
  }
  return shown;
}

QVariant PosSelectModel::submitted() const {
  const QVariantList shown = rows();
  if (shown.isEmpty()) return {};
  const QVariantMap first = shown.first().toMap();
  // When the first row cannot be chosen, the next one is not tried.
  return first.value(QStringLiteral("choosable")).toBool() ? first.value(QStringLiteral("value")) : QVariant();
}

SelectMenuWidths PosSelectModel::widths() const {
  return selectMenuWidths(_fieldWidth > 0 ? std::optional(_fieldWidth) : std::nullopt);
}

SelectMenuPlace selectMenuPlace(double fieldTop, double fieldHeight, double menuHeight, double windowHeight,
                                double margin) {
  constexpr double kGap = 4;
  const double below = windowHeight - margin - (fieldTop + fieldHeight + kGap);
  const double above = fieldTop - kGap - margin;
  // Below also wins when both sides have equal room. max() stops the cut height from going
  // negative when the field ends past the window's edge.
  if (menuHeight <= below || below >= above) return {fieldHeight + kGap, std::max(0.0, std::min(menuHeight, below))};
  const double height = std::min(menuHeight, above);
  // For fieldTop 500, fieldHeight 40, windowHeight 600 and margin 8, below is 48 and above 488. A
  // menu of 200 then gets y = -204, so its lower edge ends 4 above the field.
  return {-kGap - height, height};
}
