/*
 * Reads and writes layout templates as JSON documents, and spells their enumerations through one
 * name table each. PosTemplate::fromJson reads the look first, because it decides the source and
 * the fixed items. It then upgrades old items, completes classic ones, checks the finished list
 * and only afterwards spreads the layout-wide sizes over it. toJson writes the version 4 form, in
 * which those sizes already sit on the items. The button changes of a classic look are not kept as
 * a field: buttons() works them out by comparing the items with the classic fixed ones.
 */
#include "keelson/pos_template/pos_template.h"

#include <algorithm>
#include <array>
#include <climits>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_checks.h"
#include "keelson/pos_template/layout_names.h"
#include "keelson/pos_template/layout_upgrade.h"

namespace {
// The stored words are what saved documents hold. A changed word would no longer match them, and
// fromJson would quietly read the default member instead. This table has no labels, so labelIn
// would give an empty text for it.
constexpr std::array<EnumName<LayoutLook>, 4> kLooks{{
    {LayoutLook::standard, "standard"},
    {LayoutLook::orvik, "orvik"},
    {LayoutLook::orvikClassic, "orvik-classic"},
    {LayoutLook::orvikModern, "orvik-modern"},
}};

constexpr std::array<EnumName<InputMode>, 2> kInputModes{{
    {InputMode::touch, "touch", "Touch screen"},
    {InputMode::keyboard, "keyboard", "Keyboard & scanner"},
}};

constexpr std::array<EnumName<GridSource>, 2> kSources{{
    {GridSource::departments, "departments"},
    {GridSource::quickKeys, "quickKeys"},
}};

constexpr std::array<EnumName<TileShape>, 3> kTileShapes{{
    {TileShape::fill, "fill", "Fill"},
    {TileShape::square, "square", "Square"},
    {TileShape::wide, "wide", "Wide"},
}};

constexpr std::array<EnumName<TileLook>, 2> kTileLooks{{
    {TileLook::buttons, "buttons", "Buttons"},
    {TileLook::list, "list", "List"},
}};

constexpr std::array<EnumName<ButtonHeight>, 3> kButtonHeights{{
    {ButtonHeight::normal, "normal", "Normal"},
    {ButtonHeight::tall, "tall", "Tall"},
    {ButtonHeight::xl, "xl", "Extra tall"},
}};

constexpr std::array<EnumName<ButtonShape>, 2> kButtonShapes{{
    {ButtonShape::pill, "pill", "Pill"},
    {ButtonShape::square, "square", "Square"},
}};

const QString kDefaultName = QStringLiteral("My layout");
constexpr qsizetype kMaxNameLength = 60;
constexpr qsizetype kMaxPageLabelLength = 24;

std::optional<LayoutItem> itemWithId(const QList<LayoutItem>& items, const QString& id) {
  for (const LayoutItem& item : items)
    if (item.id == id) return item;
  return std::nullopt;
}

// Product grids of old documents were sized by the tile size of the whole grid.
int columnsOfTileSize(const std::optional<QString>& tileSize) {
  if (tileSize == QLatin1String("small")) return 7;
  if (tileSize == QLatin1String("large")) return 5;
  return 6;
}

// Every element is read; an element that cannot be read spoils the whole list,
// since a layout with one block missing may not be able to sell.
QList<LayoutItem> readItems(const OrderedJson* list, bool& old) {
  using namespace layout_json;
  // An empty result stands for a missing list, a list with an unreadable element and a list with
  // nothing left in it. The caller treats them alike: an old document falls back to its
  // arrangement words, and any list still empty at the end becomes the default items.
  QList<LayoutItem> items;
  if (!list || !list->is_array()) return items;
  for (const auto& element : *list) {
    const auto kind = readText(field(element, "kind"));
    // The shop name and status blocks of old layouts are drawn by the sale screen itself now.
    if (kind == QLatin1String("shopName")) continue;
    // A status block marks the document as old even when its version says 4. fromJson needs that
    // mark later, to decide whether the action bar should gain a Profile key.
    if (kind == QLatin1String("status")) {
      old = true;
      continue;
    }
    if (kind == QLatin1String("action")) {
      // These retired buttons are dropped before LayoutItem::fromJson sees them, so that they
      // cannot spoil the whole list.
      const auto action = readText(field(element, "action"));
      if (action == QLatin1String("discount") || action == QLatin1String("cancel-last")) continue;
    }
    const auto item = LayoutItem::fromJson(element);
    if (!item) return {};
    items << *item;
  }
  return items;
}

// Items for which the layout-wide text size of a document is not applied; they keep the size read
// from their own element.
bool keepsOwnTextSize(const LayoutItem& item) {
  return item.kind == ItemKind::action || item.kind == ItemKind::tender || item.kind == ItemKind::cashNote ||
         item.isSingleProduct();
}

// A given rowName is used as it stands, without trimming. When it is empty the result is the
// default name, not the name in the document.
QString nameOf(const OrderedJson& document, const std::optional<QString>& rowName) {
  QString name =
      rowName ? *rowName : layout_json::readText(layout_json::field(document, "name")).value_or(QString()).trimmed();
  if (name.isEmpty()) return kDefaultName;
  return layout_json::cut(name, kMaxNameLength);
}
}  // namespace

QString toText(LayoutLook look) { return storedNameOf<LayoutLook>(kLooks, look); }
std::optional<LayoutLook> layoutLookFromText(const QString& storedId) {
  return memberNamed<LayoutLook>(kLooks, storedId);
}
// Any look other than standard counts as classic, so a member added to LayoutLook is classic
// unless this test changes.
bool isClassicLook(LayoutLook look) { return look != LayoutLook::standard; }

QString toText(InputMode mode) { return storedNameOf<InputMode>(kInputModes, mode); }
std::optional<InputMode> inputModeFromText(const QString& name) { return memberNamed<InputMode>(kInputModes, name); }
QString labelOf(InputMode mode) { return labelIn<InputMode>(kInputModes, mode); }

QString toText(GridSource source) { return storedNameOf<GridSource>(kSources, source); }
std::optional<GridSource> gridSourceFromText(const QString& name) { return memberNamed<GridSource>(kSources, name); }

QString toText(TileShape shape) { return storedNameOf<TileShape>(kTileShapes, shape); }
std::optional<TileShape> tileShapeFromText(const QString& name) { return memberNamed<TileShape>(kTileShapes, name); }
QString labelOf(TileShape shape) { return labelIn<TileShape>(kTileShapes, shape); }

// Wide tiles are 1.6 times as wide as high, so one 160 across is 100 high. The return after the
// switch covers a value that is no member.
std::optional<double> tileAspectRatio(TileShape shape) {
  switch (shape) {
    case TileShape::fill:
      return std::nullopt;
    case TileShape::square:
      return 1.0;
    case TileShape::wide:
      return 1.6;
  }
  return std::nullopt;
}

QString toText(TileLook look) { return storedNameOf<TileLook>(kTileLooks, look); }
std::optional<TileLook> tileLookFromText(const QString& name) { return memberNamed<TileLook>(kTileLooks, name); }
QString labelOf(TileLook look) { return labelIn<TileLook>(kTileLooks, look); }

QString toText(ButtonHeight height) { return storedNameOf<ButtonHeight>(kButtonHeights, height); }
std::optional<ButtonHeight> buttonHeightFromText(const QString& name) {
  return memberNamed<ButtonHeight>(kButtonHeights, name);
}
QString labelOf(ButtonHeight height) { return labelIn<ButtonHeight>(kButtonHeights, height); }

int buttonHeightStep(ButtonHeight height) {
  switch (height) {
    case ButtonHeight::normal:
      return 0;
    case ButtonHeight::tall:
      return 16;
    case ButtonHeight::xl:
      return 32;
  }
  return 0;
}

QString toText(ButtonShape shape) { return storedNameOf<ButtonShape>(kButtonShapes, shape); }
std::optional<ButtonShape> buttonShapeFromText(const QString& name) {
  return memberNamed<ButtonShape>(kButtonShapes, name);
}
QString labelOf(ButtonShape shape) { return labelIn<ButtonShape>(kButtonShapes, shape); }

QString ScreenSize::text() const { return QStringLiteral("%1 \u00d7 %2").arg(width).arg(height); }

OrderedJson ScreenSize::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["width"] = width;
  json["height"] = height;
  return json;
}

// One bad side discards both: a width of 600 with a height of 1080 gives none, not a mix with the
// default width. The upper bounds also ensure that the casts to int lose nothing.
std::optional<ScreenSize> ScreenSize::fromJson(const OrderedJson& value) {
  const auto width = layout_json::readWhole(layout_json::field(value, "width"), 640, 7680);
  const auto height = layout_json::readWhole(layout_json::field(value, "height"), 480, 4320);
  if (!width || !height) return std::nullopt;
  return ScreenSize{static_cast<int>(*width), static_cast<int>(*height)};
}

// Hashes the same two fields that operator== compares, so equal sizes get equal hashes. A field
// added to ScreenSize takes part in the comparison by itself, but not here.
size_t qHash(const ScreenSize& screen, size_t seed) noexcept { return qHashMulti(seed, screen.width, screen.height); }

std::optional<LayoutItem> PosTemplate::single(ItemKind kind) const {
  for (const LayoutItem& item : items)
    if (item.kind == kind) return item;
  return std::nullopt;
}

// Grids at (x 20, y 5), (x 0, y 5) and (x 10, y 3) come out as (10, 3), (0, 5), (20, 5). Grids at
// the same position keep their drawing order, because the sort is stable.
QList<LayoutItem> PosTemplate::productGrids() const {
  QList<LayoutItem> grids;
  for (const LayoutItem& item : items)
    if (item.isProductGrid() && item.onScreen()) grids << item;
  std::stable_sort(grids.begin(), grids.end(),
                   [](const LayoutItem& a, const LayoutItem& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return grids;
}

// Looks at every item, including product grids that are not on the screen, which productGrids
// leaves out.
bool PosTemplate::hasProductButtons() const {
  return std::any_of(items.cbegin(), items.cend(), [](const LayoutItem& item) { return item.isProductGrid(); });
}

bool PosTemplate::paysOnScreen() const {
  return std::any_of(items.cbegin(), items.cend(),
                     [](const LayoutItem& item) { return item.kind == ItemKind::tender; });
}

// Each id must also be the id of an item in classicFixedItems, because buttons() dereferences that
// lookup without a test. The order here is the order in which toJson writes the changed buttons.
QStringList PosTemplate::buttonPlaceIds() {
  static const QStringList ids{"lock",      "refund",  "reprint",   "paid-out",    "exit",        "void-transaction",
                               "void-line", "line-up", "line-down", "hold-recall", "price-check", "discount"};
  return ids;
}

// A place has three states: no entry when its action is the fixed one, an entry holding none when
// the item is gone, and an entry with an action when it runs something else. Only the action is
// compared, so a moved or resized button gives no entry.
ButtonOverrides PosTemplate::buttons() const {
  ButtonOverrides overrides;
  if (!isClassicLook(look)) return overrides;
  const QList<LayoutItem> fixed = classicFixedItems();
  for (const QString& placeId : buttonPlaceIds()) {
    const auto own = itemWithId(items, placeId);
    if (!own)
      overrides.insert(placeId, std::nullopt);
    else if (own->action != itemWithId(fixed, placeId)->action)
      overrides.insert(placeId, own->action);
  }
  return overrides;
}

// A list that is set replaces the old one even when it is empty; a list that is not set leaves the
// copy as it was.
PosTemplate PosTemplate::copyWith(const Changes& changes) const {
  PosTemplate copy = *this;
  if (changes.items) copy.items = *changes.items;
  if (changes.quickKeyPages) copy.quickKeyPages = *changes.quickKeyPages;
  return copy;
}

OrderedJson PosTemplate::toJson() const {
  OrderedJson json = OrderedJson::object();
  // Written as 4 whatever the version field holds, since the items are already in today's form.
  // Repeating the number of an old document would make fromJson move them down a second time.
  json["version"] = 4;
  json["name"] = jsonText(name);
  json["inputMode"] = jsonText(toText(inputMode));
  json["screen"] = screen.toJson();
  OrderedJson itemList = OrderedJson::array();
  for (const LayoutItem& item : items) itemList.push_back(item.toJson());
  json["items"] = std::move(itemList);
  // Grid and text sizes live on the items, so the layout-wide text size is always normal.
  json["sizes"] = {{"text", "normal"},
                   {"tileShape", jsonText(toText(tileShape))},
                   {"tileLook", jsonText(toText(tileLook))},
                   {"showPrice", showPrice},
                   {"charge", jsonText(toText(charge))},
                   {"pageButtonShape", jsonText(toText(pageButtonShape))},
                   {"pageButtonColours", pageButtonColours},
                   {"pageButtonLook", jsonText(toText(pageButtonLook))}};
  json["clock24h"] = clock24h;
  // A missing look reads back as standard, so leaving it out loses nothing.
  if (look != LayoutLook::standard) json["look"] = jsonText(toText(look));
  if (const ButtonOverrides overrides = buttons(); !overrides.isEmpty()) {
    OrderedJson changed = OrderedJson::object();
    for (const QString& placeId : buttonPlaceIds()) {
      // The test for the key must come first: value() on an absent key also gives none, and an
      // unchanged button would then be written as null, the mark of a removed one.
      if (!overrides.contains(placeId)) continue;
      const auto action = overrides.value(placeId);
      changed[jsonText(placeId)] = action ? OrderedJson(jsonText(toText(*action))) : OrderedJson();
    }
    json["buttons"] = std::move(changed);
  }
  OrderedJson grid = OrderedJson::object();
  grid["source"] = jsonText(toText(source));
  OrderedJson pages = OrderedJson::array();
  for (const QuickKeyPage& page : quickKeyPages) pages.push_back(page.toJson());
  grid["quickKeys"] = std::move(pages);
  if (!pageLabels.isEmpty()) {
    OrderedJson labels = OrderedJson::object();
    for (auto label = pageLabels.cbegin(); label != pageLabels.cend(); ++label)
      labels[jsonText(label.key())] = jsonText(label.value());
    grid["pageLabels"] = std::move(labels);
  }
  if (!hiddenPages.isEmpty()) {
    OrderedJson hidden = OrderedJson::array();
    for (const QString& page : hiddenPages) hidden.push_back(jsonText(page));
    grid["hiddenPages"] = std::move(hidden);
  }
  OrderedJson bar = OrderedJson::array();
  for (const BarAction action : actionBar) bar.push_back(jsonText(toText(action)));
  OrderedJson menuList = OrderedJson::array();
  for (const MenuItem item : menu) menuList.push_back(jsonText(toText(item)));
  OrderedJson sale = OrderedJson::object();
  sale["grid"] = std::move(grid);
  sale["actionBar"] = std::move(bar);
  sale["menu"] = std::move(menuList);
  // fromJson does not read these three flags back.
  sale["panel"] = {{"showDiscount", false}, {"showPark", false}, {"showVoid", false}};
  json["sale"] = std::move(sale);
  return json;
}

PosTemplate PosTemplate::fromJson(const OrderedJson& document, const QString& id,
                                  const std::optional<QString>& rowName) {
  using namespace layout_json;
  // The fallback layout is returned as it is, without the given id or rowName.
  if (!document.is_object()) return fallbackTemplate();
  const OrderedJson& sale = objectOr(document, "sale");
  const OrderedJson& grid = objectOr(sale, "grid");
  const OrderedJson& panel = objectOr(sale, "panel");
  const OrderedJson& sizes = objectOr(document, "sizes");

  PosTemplate layout;
  layout.id = id;
  // A document without a whole-number version counts as version 4 and is not upgraded. The clamp
  // comes before the cast, so a number too large for an int becomes INT_MAX instead of wrapping
  // into the old range.
  layout.version =
      static_cast<int>(std::clamp<std::int64_t>(readWhole(field(document, "version")).value_or(4), INT_MIN, INT_MAX));
  const bool oldVersion = layout.version <= 3;
  layout.look = readMember(field(document, "look"), &layoutLookFromText).value_or(LayoutLook::standard);
  const bool classic = isClassicLook(layout.look);

  if (const OrderedJson* pages = field(grid, "quickKeys"); pages && pages->is_array()) {
    for (const auto& element : *pages) {
      // Counts the pages kept, not the elements seen, so unreadable pages do not use up the limit.
      if (layout.quickKeyPages.size() == kMaxQuickKeyPages) break;
      if (const auto page = QuickKeyPage::fromJson(element)) layout.quickKeyPages << *page;
    }
  }
  // Classic looks use quick keys whatever source the document names.
  layout.source = classic ? GridSource::quickKeys
                          : readMember(field(grid, "source"), &gridSourceFromText).value_or(GridSource::departments);
  // A layout that lists quick keys needs at least one page to show, so an empty one is added.
  if (layout.source == GridSource::quickKeys && layout.quickKeyPages.isEmpty())
    layout.quickKeyPages << QuickKeyPage{QStringLiteral("Quick keys"), {}};

  auto columns = readWhole(field(sizes, "columns"), 2, 8);
  if (!columns && oldVersion) columns = columnsOfTileSize(readText(field(grid, "tileSize")));
  const auto rows = readWhole(field(sizes, "rows"), 2, 8);
  // Both numbers are needed: 6 columns and 4 rows give a count of 24, while columns alone give
  // none and leave the grids as they are.
  const std::optional<int> gridCount = columns && rows ? std::optional<int>(int(*columns * *rows)) : std::nullopt;
  const TextSize textSize = readMember(field(sizes, "text"), &textSizeFromText).value_or(TextSize::normal);

  // Kept apart from oldVersion because readItems may set it for a version 4 document. Such a
  // document may gain the Profile key, but its items must not be upgraded.
  bool old = oldVersion;
  QList<LayoutItem> items = readItems(field(document, "items"), old);
  if (oldVersion) {
    // A missing flag is none, which differs from false, so the box is left out only when the
    // document says false.
    const bool customerBox = readFlag(field(panel, "showCustomerBox")) != false;
    items = upgradedFromV3(items.isEmpty() ? itemsFromArrangement(document) : items, customerBox);
  }
  // withFixedItems receives a layout whose look, source and quick-key pages are filled in but
  // whose items, screen and sizes are not, so these steps cannot simply be reordered. The button
  // changes go on last, over the completed items.
  if (classic) items = withButtons(withFixedItems(layout, items), field(document, "buttons"));
  // Runs after the upgrade and the classic items so that it judges the final list. One problem
  // replaces the whole list, never a single item.
  if (items.isEmpty() || itemsProblem(items, classic) || sellProblem(items)) items = defaultItems();
  // Default items take these sizes too, as the loop follows the check. A count or text size of an
  // item's own wins over the layout-wide one; a text size of normal counts as not set.
  for (LayoutItem& item : items) {
    if (gridCount && item.kind == ItemKind::products && !item.count) item.count = gridCount;
    if (textSize != TextSize::normal && item.text == TextSize::normal && !keepsOwnTextSize(item)) item.text = textSize;
  }

  const OrderedJson* bar = field(sale, "actionBar");
  // The bar that comes back always holds Menu, so indexOf below finds a place. With 7 entries the
  // Profile key makes 8, the most a bar may have; a bar of 8 stays unchanged.
  layout.actionBar = parseActionBar(bar);
  // Old tills had no Profile key; it goes in front of Menu where there is room.
  if (old && bar && bar->is_array() && !layout.actionBar.contains(BarAction::profile) && layout.actionBar.size() <= 7)
    layout.actionBar.insert(layout.actionBar.indexOf(BarAction::menu), BarAction::profile);

  layout.name = nameOf(document, rowName);
  layout.inputMode = readMember(field(document, "inputMode"), &inputModeFromText).value_or(InputMode::keyboard);
  const OrderedJson* screen = field(document, "screen");
  layout.screen = (screen ? ScreenSize::fromJson(*screen) : std::nullopt).value_or(ScreenSize{});
  // The flows depend on the screen as well as the items, so the screen has to be read first.
  layout.items = withShapeFlows(items, layout.screen);

  // The fallbacks from here on repeat the member defaults in the header; a default changed in one
  // place has to be changed in the other.
  layout.tileShape = readMember(field(sizes, "tileShape"), &tileShapeFromText).value_or(TileShape::fill);
  layout.tileLook = readMember(field(sizes, "tileLook"), &tileLookFromText).value_or(TileLook::buttons);
  layout.showPrice = readFlag(field(sizes, "showPrice")).value_or(true);
  layout.charge = readMember(field(sizes, "charge"), &buttonHeightFromText).value_or(ButtonHeight::normal);
  layout.pageButtonShape =
      readMember(field(sizes, "pageButtonShape"), &buttonShapeFromText).value_or(ButtonShape::pill);
  layout.pageButtonColours = readFlag(field(sizes, "pageButtonColours")).value_or(true);
  layout.pageButtonLook = readMember(field(sizes, "pageButtonLook"), &tileLookFromText).value_or(TileLook::buttons);

  if (const OrderedJson* labels = field(grid, "pageLabels"); labels && labels->is_object()) {
    for (const auto& entry : labels->items()) {
      // A label of spaces only is dropped after trimming, so the page has no entry at all instead
      // of an empty one.
      const QString label = readText(&entry.value()).value_or(QString()).trimmed();
      if (!label.isEmpty())
        layout.pageLabels.insert(QString::fromStdString(entry.key()), cut(label, kMaxPageLabelLength));
    }
  }
  if (const OrderedJson* hidden = field(grid, "hiddenPages"); hidden && hidden->is_array()) {
    // Elements that are not text are skipped one by one, unlike the items, where one unreadable
    // element discards the list.
    for (const auto& element : *hidden)
      if (const auto page = readText(&element)) layout.hiddenPages << *page;
  }
  layout.menu = parseMenu(field(sale, "menu"));
  layout.clock24h = readFlag(field(document, "clock24h")).value_or(true);
  return layout;
}
