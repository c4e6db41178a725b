/*
 * Turns a slide's template and data into the finished words of a promotion poster and keeps them
 * current for QML. The setters store raw values; refresh() converts them, builds the content and
 * the tones together, then emits changed(). The conversions take typed values as well as looser
 * forms, and fall back to a default where nothing fits.
 */
#include "features/customer_display/presentation/deal_poster.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "keelson/customer_display/deal_wording.h"
#include "keelson/format/money.h"

namespace {
constexpr int kShownNames = 5;

// Words in the figure ("Free", "Buy 2 Get 1 free") stand in capitals; a
// price ("50p", "£5") is shown as it is written.
QString figureCase(const QString& big) {
  // Three Latin letters in a row tell a word from a unit: the lone p of "50p" does not match. One
  // match capitalises the whole figure, so "3 for £5" becomes "3 FOR £5".
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3}"));
  return big.contains(word) ? big.toUpper() : big;
}
}  // namespace

// A line break counts before length, and length matters only upright: "FREE" has 4 characters and
// gets 34, "BUY 2 GET 1 FREE" has 16 and gets 20.
double DealPosterContent::figureSize(bool narrow) const {
  const bool twoLines = figure.contains(u'\n');
  if (!narrow) return twoLines ? 14 : 24;
  if (twoLines) return 19;
  return figure.size() < 6 ? 34 : 20;
}

// Goes by the count before the cut to the shown names: three names upright get 6.6, four get 5.
double DealPosterContent::namesSize(bool narrow) const {
  if (!narrow) return 4.8;
  return namesInAll < 4 ? 6.6 : 5;
}

double DealPosterContent::savingSize(bool narrow) { return narrow ? 8.4 : 6.4; }

QString DealPosterContent::memberLine(bool narrow) const {
  return member && narrow ? QStringLiteral("Scan your Neighbour Perks app at the till") : QString();
}

DealPosterContent dealPosterOf(DisplayTemplate displayTemplate, const TemplateData& data) {
  DealPosterContent poster;
  // The early return leaves the figure, worth, saving and names at their empty defaults.
  if (displayTemplate == DisplayTemplate::message) {
    poster.message = true;
    poster.headline = data.headline.value_or(QString());
    poster.line = data.line.value_or(QString());
    return poster;
  }
  const bool member = displayTemplate == DisplayTemplate::memberPrice;
  poster.member = member;
  poster.kicker = member ? QStringLiteral("MEMBER PRICE") : data.kicker.toUpper();
  if (member)
    poster.figure = data.memberPence ? formatPence(*data.memberPence) : QStringLiteral("—");
  else
    poster.figure = figureCase(data.big);

  // Either source may be missing; worthText then stays empty and nothing is struck through.
  poster.worth = member ? data.normalPence : data.wasPence;
  if (poster.worth) {
    const QString money = formatPence(*poster.worth);
    const bool was = data.worthLabel == QStringLiteral("Was");
    if (member)
      poster.worthText = money;
    else if (was)
      poster.worthText = QStringLiteral("Was ") + money;
    else
      poster.worthText = data.worthLabel + u' ' + money;
    // A "worth" is what the items come to, not a price that was charged.
    poster.worthStruck = member || was;
  }

  // A member saving is worked out here, and only from two known prices with the member's lower:
  // 250 and 200 give 50, equal prices give none. Other templates bring their own saving, which may
  // be 0 or less, hence the check before the text is made.
  if (member) {
    if (data.normalPence && data.memberPence && *data.memberPence < *data.normalPence)
      poster.saving = *data.normalPence - *data.memberPence;
  } else {
    poster.saving = data.savePence;
  }
  if (poster.saving && *poster.saving > 0) poster.savingText = QStringLiteral("Save ") + shortPrice(*poster.saving);

  poster.pick = data.pick;
  // A member poster names its one product even when items are listed. Falling back to data.name
  // keeps the list from being empty.
  const QList<QString> names = member || data.items.isEmpty() ? QList<QString>{data.name} : data.items;
  poster.namesInAll = int(names.size());
  // The plain gap is for names with neither joiner nor tags; a tag brings its own space above.
  const bool spaced = !data.joiner && data.tags.isEmpty();
  for (int i = 0; i < std::min(kShownNames, poster.namesInAll); ++i) {
    DealNameRow row;
    row.name = names.at(i);
    if (i > 0) {
      row.joiner = data.joiner.value_or(QString());
      if (spaced) row.gapAbove = 0.8;
    }
    // Tags pair with names by position, so names past the last tag go without one.
    if (i < data.tags.size()) {
      row.tag = data.tags.at(i);
      row.tagGapAbove = i > 0 ? 3 : 0;
    }
    poster.names.append(row);
  }
  // Seven names show five and "and 2 more".
  if (poster.namesInAll > kShownNames)
    poster.moreText = QStringLiteral("and %1 more").arg(poster.namesInAll - kShownNames);
  poster.ends = data.ends;
  return poster;
}

// A number is taken as a position in kDisplayTemplates and must be held as an int; one outside the
// list gives none, as does a double.
std::optional<DisplayTemplate> displayTemplateOfValue(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<DisplayTemplate>()) return value.value<DisplayTemplate>();
  if (value.metaType() == QMetaType::fromType<std::optional<DisplayTemplate>>())
    return value.value<std::optional<DisplayTemplate>>();
  if (value.typeId() == QMetaType::QString) return displayTemplateFromKey(value.toString());
  if (value.typeId() == QMetaType::Int) {
    const int index = value.toInt();
    if (index >= 0 && index < int(kDisplayTemplates.size())) return kDisplayTemplates.at(std::size_t(index));
  }
  return std::nullopt;
}

// Maps are written out as JSON first, so that they and JSON texts go through the same
// TemplateData::fromJson.
TemplateData templateDataOfValue(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<TemplateData>()) return value.value<TemplateData>();
  if (value.metaType() == QMetaType::fromType<std::optional<TemplateData>>())
    return value.value<std::optional<TemplateData>>().value_or(TemplateData());
  QByteArray json;
  if (value.typeId() == QMetaType::QString)
    json = value.toString().toUtf8();
  else if (value.canConvert<QVariantMap>())
    json = QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact);
  if (json.isEmpty()) return {};
  try {
    const OrderedJson parsed = OrderedJson::parse(json.toStdString());
    if (!parsed.is_object()) return {};
    return TemplateData::fromJson(parsed);
  } catch (const std::exception&) {
    // A poster with unreadable figures shows empty words rather than failing
    // the whole display.
    return {};
  }
}

// Values are not compared, so writing the same one again still rebuilds and emits.
void DealPoster::setDisplayTemplate(const QVariant& value) {
  _template = value;
  refresh();
}

void DealPoster::setTemplateData(const QVariant& value) {
  _data = value;
  refresh();
}

void DealPoster::setBackground(const QColor& value) {
  _background = value;
  refresh();
}

// No rebuild is needed: the content does not depend on `narrow`, and the sizes and member line are
// worked out when read.
void DealPoster::setNarrow(bool value) {
  if (_narrow == value) return;
  _narrow = value;
  emit changed();
}

QVariantList DealPoster::names() const {
  QVariantList rows;
  for (const DealNameRow& row : _content.names) rows.append(QVariant::fromValue(row));
  return rows;
}

// Content and tones are both replaced before the signal, so bindings never read a new one beside
// an old one.
void DealPoster::refresh() {
  // A promotion slide without a known template is drawn in the price roundel,
  // the flat look every deal reads in.
  _content =
      dealPosterOf(displayTemplateOfValue(_template).value_or(DisplayTemplate::roundel), templateDataOfValue(_data));
  _tones = DealTones::on(_background);
  emit changed();
}
