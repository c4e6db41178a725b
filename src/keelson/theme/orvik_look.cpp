/*
 * Offers the orvik theme functions to QML. Each method unpacks its QVariant arguments into the
 * typed values a theme function takes, calls it, and packs the result into maps and lists with
 * string keys; the layout and colour rules themselves live in those functions. A value that may be
 * missing arrives and leaves as an invalid QVariant, which QML sees as undefined. Callers get a
 * style from `styleForLook` first and pass it to the methods that depend on the look. The map keys
 * and the names of kinds and faces are a contract with the QML side, so renaming one here means
 * renaming it there.
 */
#include "keelson/theme/orvik_look.h"

#include <QFontMetricsF>

#include <algorithm>

#include "keelson/pos_template/key_tint.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/till_action.h"
#include "keelson/theme/orvik_grids.h"
#include "keelson/theme/orvik_keys.h"
#include "keelson/theme/orvik_sale_lines.h"

namespace {
// Only a QVariant that holds exactly a `KeyColours` counts. Undefined, null or a text gives no
// colours, and the key then wears the face of its kind.
std::optional<KeyColours> coloursOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<KeyColours>()) return value.value<KeyColours>();
  return std::nullopt;
}

// The reverse of `coloursOf`: the "colours" entry of `productLook` or `actionKey` can be handed
// straight back to `keyFace`, whether it is set or not.
QVariant optionalColours(const std::optional<KeyColours>& colours) {
  return colours ? QVariant::fromValue(*colours) : QVariant();
}

std::optional<QString> textOf(const QVariant& value) {
  // Both tests are needed, as undefined arrives as an invalid QVariant but a JavaScript null as a
  // valid one that is null. An empty string passes both and counts as a text.
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toString();
}

// Fills only the fields that the product and action looks read; the others keep their defaults. A
// map without "y" reads as 0, which makes `actionKey` treat the item as a first-row key.
LayoutItem layoutItemOf(const QVariantMap& map) {
  LayoutItem item;
  item.id = map.value(QStringLiteral("id")).toString();
  item.y = map.value(QStringLiteral("y")).toInt();
  item.label = textOf(map.value(QStringLiteral("label")));
  item.action = tillActionFromText(map.value(QStringLiteral("action")).toString());
  item.tint = keyTintFromText(map.value(QStringLiteral("tint")).toString());
  return item;
}

// Shared by the department and quick-key grids. The places keep their order, so the index of a key
// is also the index of its place.
QVariantMap gridMap(const OrvikGridLayout& grid) {
  QVariantList places;
  for (const QRectF& place : grid.places)
    places.append(QVariantMap{{QStringLiteral("x"), place.x()},
                              {QStringLiteral("y"), place.y()},
                              {QStringLiteral("width"), place.width()},
                              {QStringLiteral("height"), place.height()}});
  return {{QStringLiteral("keyWidth"), grid.keyWidth}, {QStringLiteral("keyHeight"), grid.keyHeight},
          {QStringLiteral("rows"), grid.rows},         {QStringLiteral("scrolls"), grid.scrolls},
          {QStringLiteral("places"), places},          {QStringLiteral("contentHeight"), grid.contentHeight}};
}

QString faceName(OrvikActionFace face) {
  switch (face) {
    case OrvikActionFace::topIcon:
      return QStringLiteral("topIcon");
    case OrvikActionFace::topExit:
      return QStringLiteral("topExit");
    case OrvikActionFace::arrow:
      return QStringLiteral("arrow");
    case OrvikActionFace::discount:
      return QStringLiteral("discount");
    case OrvikActionFace::words:
      return QStringLiteral("words");
  }
  return {};
}

QVariant colourOrUndefined(const std::optional<QColor>& colour) { return colour ? QVariant(*colour) : QVariant(); }
}  // namespace

// A name other than these three gives undefined, not a default style, so the caller can tell that
// the look is not an orvik one.
QVariant OrvikLook::styleForLook(const QString& look) const {
  std::optional<LayoutLook> layoutLook;
  if (look == QLatin1String("orvik"))
    layoutLook = LayoutLook::orvik;
  else if (look == QLatin1String("orvikClassic"))
    layoutLook = LayoutLook::orvikClassic;
  else if (look == QLatin1String("orvikModern"))
    layoutLook = LayoutLook::orvikModern;
  const auto style = layoutLook ? OrvikStyle::forLook(*layoutLook) : std::nullopt;
  return style ? QVariant::fromValue(*style) : QVariant();
}

QFont OrvikLook::uiFont(const OrvikStyle& style, double size, int weight, double letterSpacing) const {
  // Keys measure their words before they are laid out; a size of 0 is no size.
  PosTextStyle text = style.ui(std::max(size, 1.0), std::nullopt, weight);
  // A spacing of 0 means that the style's own spacing stays, so it cannot be used to switch that
  // spacing off.
  if (letterSpacing != 0) text.letterSpacing = letterSpacing;
  return text.font();
}

QFont OrvikLook::bigFont(const OrvikStyle& style, double size) const {
  // The same lower limit of 1 as in `uiFont`, since Qt does not accept a font size of 0.
  return style.big(std::max(size, 1.0), std::nullopt).font();
}

OrvikKeyFace OrvikLook::keyFace(const OrvikStyle& style, const QString& kind, const QVariant& colours, bool lit) const {
  // A kind name that is not known falls back to `dept` instead of failing.
  return orvikKeyFace(style, orvikKeyKindNamed(kind).value_or(OrvikKeyKind::dept), coloursOf(colours), lit);
}

QVariantMap OrvikLook::productLook(const QVariantMap& item, const QVariant& departmentColour,
                                   const QString& buttonTint) const {
  std::optional<QColor> department;
  // The department's colour may come as a colour value or as a hex text. If it is undefined or
  // null, `department` stays empty and the arrangement's default decides, unless a tint does.
  if (departmentColour.metaType() == QMetaType::fromType<QColor>())
    department = departmentColour.value<QColor>();
  else if (const auto text = textOf(departmentColour))
    department = colourFromHex(text);
  const auto [colours, kind] = orvikProductLook(layoutItemOf(item), department, keyTintFromButtonColour(buttonTint));
  return {{QStringLiteral("kind"), orvikKeyKindName(kind)}, {QStringLiteral("colours"), optionalColours(colours)}};
}

QVariantList OrvikLook::keypadPlaces(double width, double height) const {
  QVariantList places;
  for (const QRectF& place : orvikKeypadPlaces(width, height))
    places.append(QVariantMap{{QStringLiteral("x"), place.x()},
                              {QStringLiteral("y"), place.y()},
                              {QStringLiteral("width"), place.width()},
                              {QStringLiteral("height"), place.height()}});
  return places;
}

// The keys come row by row, the order `orvikKeypadPlaces` is declared to use for its places. With
// three keys to a row, "0" in the fourth row, second column, belongs to place 3 * 3 + 1 = 10.
QVariantList OrvikLook::keypadRows(const OrvikStyle& style) const {
  QVariantList rows;
  for (const auto& row : orvikKeypadRows(style)) {
    QVariantList keys;
    for (const OrvikPadKey& key : row)
      keys.append(QVariantMap{{QStringLiteral("id"), key.id},
                              {QStringLiteral("face"), key.face},
                              {QStringLiteral("kind"), orvikKeyKindName(key.kind)}});
    // The wrapping in a QVariant keeps each row as one element. Appending the list directly would
    // pick the overload that adds its elements one by one, and QML would get fifteen keys in a
    // flat list.
    rows.append(QVariant(keys));
  }
  return rows;
}

QVariantMap OrvikLook::payFace(const QString& tender, double height) const {
  // Cash is also the answer for a tender name that is neither "card" nor "voucher".
  TenderKind kind = TenderKind::cash;
  if (tender == QLatin1String("card"))
    kind = TenderKind::card;
  else if (tender == QLatin1String("voucher"))
    kind = TenderKind::voucher;
  const OrvikPayFaceSizes sizes = orvikPayFaceSizes(kind, height);
  return {{QStringLiteral("icon"), sizes.icon},
          {QStringLiteral("iconSize"), sizes.iconSize},
          {QStringLiteral("gap"), sizes.gap},
          {QStringLiteral("textSize"), sizes.textSize},
          {QStringLiteral("wordsFit"), sizes.wordsFit}};
}

QString OrvikLook::noteWords(double amountPence, const QVariant& label) const {
  // The amount arrives as a JavaScript number, so it is rounded to whole pence: 1999.9999 becomes
  // 2000, where a plain cast would cut it to 1999. An undefined or null label lets the amount
  // show; an empty one does not.
  return orvikNoteWords(qRound64(amountPence), textOf(label));
}

QVariantMap OrvikLook::actionKey(const OrvikStyle& style, const QVariantMap& item, bool heldSales) const {
  const OrvikActionKeyLook look = orvikActionKeyLook(style, layoutItemOf(item), heldSales);
  // "icon" is an empty text when the key has none, and "iconColour" is undefined when the icon
  // should take the key's ink. "discountFill" is in the map for every face, so it says nothing
  // about whether this is the discount key; "face" does.
  return {{QStringLiteral("face"), faceName(look.face)},
          {QStringLiteral("kind"), orvikKeyKindName(look.kind)},
          {QStringLiteral("colours"), optionalColours(look.colours)},
          {QStringLiteral("words"), look.words},
          {QStringLiteral("wordsColour"), look.wordsColour},
          {QStringLiteral("wordsWeight"), look.wordsWeight},
          {QStringLiteral("icon"), look.icon ? look.icon->name : QString()},
          {QStringLiteral("iconOutlined"), look.icon && look.icon->outlined},
          {QStringLiteral("iconColour"),
           colourOrUndefined(look.iconColour.isValid() ? std::optional(look.iconColour) : std::nullopt)},
          {QStringLiteral("discountFill"), keyTintColors(KeyTint::purple).ink},
          {QStringLiteral("held"), look.held}};
}

QStringList OrvikLook::topWordLines(const OrvikStyle& style, const QString& label, double size, int weight,
                                    double room) const {
  // Measured with the font the words are set in, so the size and weight passed here must be those
  // the key draws with, or the break will not suit the room. The lambda refers to `metrics` and is
  // valid only during this call.
  const QFontMetricsF metrics(style.ui(size, std::nullopt, weight).font());
  return orvikTopWordLines(label, room, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); });
}

QVariantMap OrvikLook::lineLook(const OrvikStyle& style, const QVariantMap& state) const {
  // A flag missing from the map reads as false, so QML need only pass those that apply. Of the
  // note, only whether it has any text is passed on.
  OrvikLineState line;
  line.needsPrice = state.value(QStringLiteral("needsPrice")).toBool();
  line.voided = state.value(QStringLiteral("voided")).toBool();
  line.selected = state.value(QStringLiteral("selected")).toBool();
  line.reduced = state.value(QStringLiteral("reduced")).toBool();
  line.promoted = state.value(QStringLiteral("promoted")).toBool();
  line.odd = state.value(QStringLiteral("odd")).toBool();
  line.overLimit = state.value(QStringLiteral("overLimit")).toBool();
  line.hasNote = !state.value(QStringLiteral("note")).toString().isEmpty();
  line.stepper = state.value(QStringLiteral("stepper")).toBool();
  const QVariant colour = state.value(QStringLiteral("colour"));
  // Left unset when undefined or null, so that `orvikLineLook` can tell a line without a colour
  // from one that has one.
  if (colour.isValid() && !colour.isNull()) line.colour = colour.value<QColor>();
  const QVariant noteColour = state.value(QStringLiteral("noteColour"));
  if (noteColour.isValid() && !noteColour.isNull()) line.noteColour = noteColour.value<QColor>();

  const OrvikLineLook look = orvikLineLook(style, line);
  // Colours that are not set go out as transparent, so QML can bind them without a test. For the
  // strike and the quantity pill that would hide whether there is one at all, so "struck" and
  // "quantityPill" say it separately.
  return {
      {QStringLiteral("waiting"), look.waiting},
      {QStringLiteral("inverted"), look.inverted},
      {QStringLiteral("text"), look.text},
      {QStringLiteral("note"), look.note},
      {QStringLiteral("background"), look.background},
      {QStringLiteral("frameWidth"), look.frameWidth},
      {QStringLiteral("frame"), look.frame.isValid() ? look.frame : QColor(Qt::transparent)},
      {QStringLiteral("bottomLine"), look.bottomLine.isValid() ? look.bottomLine : QColor(Qt::transparent)},
      {QStringLiteral("leftBar"), look.leftBar},
      {QStringLiteral("leftBarColour"), look.leftBarColour.isValid() ? look.leftBarColour : QColor(Qt::transparent)},
      {QStringLiteral("height"), look.height},
      {QStringLiteral("struck"), look.strike.has_value()},
      {QStringLiteral("strike"), look.strike.value_or(QColor(Qt::transparent))},
      {QStringLiteral("quantity"), look.quantity},
      {QStringLiteral("quantityWeight"), look.quantityWeight},
      {QStringLiteral("quantityPill"), look.quantityPill.has_value()},
      {QStringLiteral("quantityPillColour"), look.quantityPill.value_or(QColor(Qt::transparent))},
      {QStringLiteral("total"), look.total}};
}

QStringList OrvikLook::headings(const OrvikStyle& style) const { return orvikLineHeadings(style); }
// The positions and the name's width follow from the row's width; the quantity, price and total
// widths are constants of the type and are sent along so that QML does not repeat them.
QVariantMap OrvikLook::cellColumns(double rowWidth) const {
  const OrvikCellColumns columns = orvikCellColumns(rowWidth);
  return {{QStringLiteral("nameX"), columns.nameX},
          {QStringLiteral("nameWidth"), columns.nameWidth},
          {QStringLiteral("quantityX"), columns.quantityX},
          {QStringLiteral("quantityWidth"), OrvikCellColumns::quantityWidth},
          {QStringLiteral("priceX"), columns.priceX},
          {QStringLiteral("priceWidth"), OrvikCellColumns::priceWidth},
          {QStringLiteral("totalX"), columns.totalX},
          {QStringLiteral("totalWidth"), OrvikCellColumns::totalWidth}};
}

double OrvikLook::quantityLabelSize(double rowWidth) const { return orvikQuantityRowLabelSize(rowWidth); }
QString OrvikLook::customerLabel(const OrvikStyle& style) const { return orvikCustomerLabel(style); }
QString OrvikLook::barcodeLabel(const OrvikStyle& style) const { return orvikBarcodeLabel(style); }
QString OrvikLook::quantityText(int quantity) const { return orvikQuantityText(quantity); }
QString OrvikLook::itemCountText(int count) const { return orvikItemCountText(count); }

QVariantMap OrvikLook::totals(const OrvikStyle& style, double totalPence, double changePence, int itemCount,
                              double tenderedPence, const QVariant& leftToPayPence) const {
  std::optional<qint64> left;
  // An amount of 0 left to pay is not the same as none given: undefined or null leaves `left`
  // empty, while 0 is passed on as 0. Like the other sums it is rounded to whole pence.
  if (leftToPayPence.isValid() && !leftToPayPence.isNull()) left = qRound64(leftToPayPence.toDouble());
  const OrvikTotalsTexts texts =
      orvikTotalsTexts(style, qRound64(totalPence), qRound64(changePence), itemCount, qRound64(tenderedPence), left);
  return {{QStringLiteral("totalLabel"), texts.totalLabel}, {QStringLiteral("total"), texts.total},
          {QStringLiteral("rightLabel"), texts.rightLabel}, {QStringLiteral("right"), texts.right},
          {QStringLiteral("change"), texts.change},         {QStringLiteral("items"), texts.items},
          {QStringLiteral("tendered"), texts.tendered}};
}

QVariantMap OrvikLook::departmentGrid(int count, double width, double height) const {
  return gridMap(orvikDepartmentGrid(count, width, height));
}

double OrvikLook::departmentWordSize(const QString& name) const { return orvikDepartmentWordSize(name); }

QVariantMap OrvikLook::quickKeyGrid(int count, double width, double height) const {
  return gridMap(orvikQuickKeyGrid(count, width, height));
}

QVariantMap OrvikLook::quickKeyWords(const OrvikStyle& style, const QString& text, double width,
                                     double height) const {
  // The width function is made from the same style the key uses, so the chosen size suits that
  // look's typeface; the same text may get another size in another look.
  const OrvikQuickKeyWords words = orvikQuickKeyWords(text, width, height, orvikWordWidth(style));
  return {{QStringLiteral("size"), words.size}, {QStringLiteral("lines"), words.lines}};
}

QString OrvikLook::timeOf(const QDateTime& time) const { return orvikTimeOf(time); }
QString OrvikLook::dateOf(const QDateTime& time) const { return orvikDateOf(time); }

QString OrvikLook::leadFor(const OrvikStyle& style, const QString& name, const QVariant& shiftStart) const {
  std::optional<Instant> start;
  // A start that is missing or cannot be read as a date leaves `start` empty, and the lead is then
  // made without a shift time. A valid one is passed as milliseconds since the epoch, which name
  // the same moment whatever time zone the QDateTime carries.
  if (shiftStart.isValid() && !shiftStart.isNull()) {
    const QDateTime when = shiftStart.toDateTime();
    if (when.isValid()) start = Instant(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
  }
  return orvikLeadFor(style, name, start);
}
