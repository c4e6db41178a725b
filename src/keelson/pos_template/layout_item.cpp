/*
 * Converts layout items to and from JSON and works out the values an item leaves unset, such as
 * its smallest size, word placing and boldness. Constant tables tie each enum member to the id
 * stored in documents and the label shown to people, and both directions of conversion go through
 * them. Reading insists only on an id, a known kind and four whole grid numbers, and a missing
 * optional entry stays unset or takes a default. A position off the grid or a size below the
 * minimum is still read, so callers must ask about those separately.
 */
#include "keelson/pos_template/layout_item.h"

#include <QSet>

#include <algorithm>
#include <array>

#include "keelson/copy_with.h"
#include "keelson/pos_template/layout_names.h"

namespace {
// What is fixed for a kind whatever its item holds. The minimum sizes are in grid cells and are
// the starting point only: LayoutItem::minW and minH override them for single product buttons and
// for items that flow down.
struct KindFacts {
  ItemKind kind;
  const char* stored;
  const char* label;
  int minW;
  int minH;
  bool onlyOne;
};

// Rows must stand in the order of ItemKind, since factsOf uses the enum's number as the index; two
// swapped rows would compile and give each kind the other's id and sizes. A new kind needs its
// enum member, its row here and a higher kItemKindCount together.
constexpr std::array<KindFacts, kItemKindCount> kKinds{{
    {ItemKind::sale, "sale", "Sale panel", 10, 14, true},
    {ItemKind::products, "products", "Product buttons", 12, 8, false},
    {ItemKind::pageButtons, "pageButtons", "Page buttons", 6, 2, true},
    {ItemKind::departmentKeys, "departmentKeys", "Department keys", 8, 4, false},
    {ItemKind::quickKeys, "quickKeys", "Quick keys", 8, 4, false},
    {ItemKind::bar, "bar", "Menu bar", 8, 3, true},
    {ItemKind::action, "action", "Action button", 3, 3, false},
    {ItemKind::customer, "customer", "Customer", 8, 2, true},
    {ItemKind::search, "search", "Scan or search", 8, 2, true},
    {ItemKind::clock, "clock", "Clock", 3, 2, true},
    {ItemKind::keypad, "keypad", "Number pad", 10, 12, true},
    {ItemKind::tender, "tender", "Pay button", 4, 3, false},
    {ItemKind::cashNote, "cashNote", "Cash note", 4, 3, false},
    {ItemKind::payment, "payment", "Payment details", 10, 6, true},
    {ItemKind::totals, "totals", "Total and change", 10, 5, true},
    {ItemKind::statusLine, "statusLine", "Status line", 12, 1, true},
}};

// No range check, so the kind must be a real member, never a number cast from outside.
const KindFacts& factsOf(ItemKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// In this table and those below, the first text is what documents store and the second is the
// label. Labels can be reworded freely, but changing a stored text makes documents that already
// hold it unreadable for that field.
constexpr std::array<EnumName<TenderKind>, 3> kTenders{{
    {TenderKind::cash, "cash", "Cash"},
    {TenderKind::card, "card", "Card"},
    {TenderKind::voucher, "voucher", "Voucher"},
}};

constexpr std::array<EnumName<ButtonFlow>, 2> kFlows{{
    {ButtonFlow::across, "across", "Across"},
    {ButtonFlow::down, "down", "Down"},
}};

constexpr std::array<EnumName<TextSize>, 4> kTextSizes{{
    {TextSize::small, "small", "Small"},
    {TextSize::normal, "normal", "Normal"},
    {TextSize::large, "large", "Large"},
    {TextSize::xl, "xl", "Extra large"},
}};

constexpr std::array<EnumName<WordsAlign>, 4> kAligns{{
    {WordsAlign::left, "left", "Words on the left"},
    {WordsAlign::center, "center", "Words in the middle"},
    {WordsAlign::right, "right", "Words on the right"},
    {WordsAlign::none, "none", "No words"},
}};

constexpr std::array<EnumName<WordsVAlign>, 3> kVAligns{{
    {WordsVAlign::top, "top", "Words at the top"},
    {WordsVAlign::middle, "middle", "Words in the middle"},
    {WordsVAlign::bottom, "bottom", "Words at the bottom"},
}};

// Grid numbers beyond this lie far off the 48 × 35 grid whatever they are, so a
// document's huge numbers are held at it: the item still fails the same checks,
// and moving or adding to it can never overflow.
constexpr std::int64_t kFarOffGrid = 100'000;

// The clamp comes before the narrowing to int. Cast directly, 4294967296 would wrap to 0 and pass
// for the left column; clamped first, it becomes 100000 and stays off the grid.
std::optional<int> gridNumber(const OrderedJson& object, const char* key) {
  const auto number = layout_json::readWhole(layout_json::field(object, key));
  if (!number) return std::nullopt;
  return static_cast<int>(std::clamp(*number, -kFarOffGrid, kFarOffGrid));
}

// Mixes in whether there is a value as well as the value, so an unset field and one set to 0 or
// false are hashed differently.
template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
  return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

// The same for enums, hashed through their number so that the enum needs no qHash of its own.
template <class E>
size_t hashOptionalEnum(const std::optional<E>& value, size_t seed) {
  return value ? qHashMulti(seed, true, static_cast<int>(*value)) : qHash(false, seed);
}
}  // namespace

QString toText(ItemKind kind) { return QString::fromLatin1(factsOf(kind).stored); }

// Only the ids in the table match. The older id "product" is not among them and is dealt with in
// fromJson before this is called.
std::optional<ItemKind> itemKindFromText(const QString& storedId) {
  for (const auto& facts : kKinds)
    if (storedId == QLatin1String(facts.stored)) return facts.kind;
  return std::nullopt;
}

QString labelOf(ItemKind kind) { return QString::fromLatin1(factsOf(kind).label); }
int minWidthOf(ItemKind kind) { return factsOf(kind).minW; }
int minHeightOf(ItemKind kind) { return factsOf(kind).minH; }
bool onlyOneOf(ItemKind kind) { return factsOf(kind).onlyOne; }

QString toText(TenderKind kind) { return storedNameOf<TenderKind>(kTenders, kind); }
std::optional<TenderKind> tenderKindFromText(const QString& name) { return memberNamed<TenderKind>(kTenders, name); }
QString labelOf(TenderKind kind) { return labelIn<TenderKind>(kTenders, kind); }

QString toText(ButtonFlow flow) { return storedNameOf<ButtonFlow>(kFlows, flow); }
std::optional<ButtonFlow> buttonFlowFromText(const QString& name) { return memberNamed<ButtonFlow>(kFlows, name); }
QString labelOf(ButtonFlow flow) { return labelIn<ButtonFlow>(kFlows, flow); }

QString toText(TextSize size) { return storedNameOf<TextSize>(kTextSizes, size); }
std::optional<TextSize> textSizeFromText(const QString& name) { return memberNamed<TextSize>(kTextSizes, name); }
QString labelOf(TextSize size) { return labelIn<TextSize>(kTextSizes, size); }

double textSizeScale(TextSize size) {
  switch (size) {
    case TextSize::small:
      return 0.9;
    case TextSize::normal:
      return 1.0;
    case TextSize::large:
      return 1.15;
    case TextSize::xl:
      return 1.3;
  }
  // Reached only by a value that is no member. The switch has no default, so a compiler can warn
  // when a new size is left out.
  return 1.0;
}

QString toText(WordsAlign align) { return storedNameOf<WordsAlign>(kAligns, align); }
std::optional<WordsAlign> wordsAlignFromText(const QString& name) { return memberNamed<WordsAlign>(kAligns, name); }
QString labelOf(WordsAlign align) { return labelIn<WordsAlign>(kAligns, align); }

QString toText(WordsVAlign align) { return storedNameOf<WordsVAlign>(kVAligns, align); }
std::optional<WordsVAlign> wordsVAlignFromText(const QString& name) { return memberNamed<WordsVAlign>(kVAligns, name); }
QString labelOf(WordsVAlign align) { return labelIn<WordsVAlign>(kVAligns, align); }

// The right and bottom edges are exclusive: x 40 with w 8 ends at 48 and fits, x 41 does not. The
// sums are made in 64 bits so that large numbers cannot overflow.
bool LayoutItem::onScreen() const {
  return x >= 0 && y >= 0 && qint64(x) + w <= kGridColumns && qint64(y) + h <= kGridRows;
}

// The answer depends on count and flow as well as kind, so changing either can make a size that
// was large enough too small. A menu bar needs 8 × 3 across but 4 × 8 down.
int LayoutItem::minW() const {
  if (isSingleProduct()) return 4;
  if ((kind == ItemKind::bar || kind == ItemKind::pageButtons) && flow == ButtonFlow::down) return 4;
  return minWidthOf(kind);
}

int LayoutItem::minH() const {
  if (isSingleProduct()) return 5;
  if (kind == ItemKind::bar && flow == ButtonFlow::down) return 8;
  if (kind == ItemKind::pageButtons && flow == ButtonFlow::down) return 6;
  return minHeightOf(kind);
}

// An align set to `none` counts as set and is returned as it is; only an unset one falls to the
// kind's default.
WordsAlign LayoutItem::wordsAlign() const {
  if (align) return *align;
  if (kind == ItemKind::products || kind == ItemKind::search || kind == ItemKind::customer) return WordsAlign::left;
  return WordsAlign::center;
}

WordsVAlign LayoutItem::wordsVAlign() const {
  if (valign) return *valign;
  return kind == ItemKind::products ? WordsVAlign::bottom : WordsVAlign::middle;
}

bool LayoutItem::defaultBold() const {
  switch (kind) {
    case ItemKind::products:
    case ItemKind::pageButtons:
    case ItemKind::departmentKeys:
    case ItemKind::quickKeys:
    case ItemKind::clock:
      return true;
    default:
      return false;
  }
}

// A stored false wins over a kind that is bold by default, which is why bold is optional and not a
// plain bool.
bool LayoutItem::wordsBold() const { return bold.value_or(defaultBold()); }

// Two spans share a cell when each starts before the other ends, and that must hold both across
// and down. With x 0 and w 10, an item at x 9 overlaps, while one at x 10 only touches.
bool LayoutItem::overlaps(const LayoutItem& other) const {
  return qint64(x) < qint64(other.x) + other.w && qint64(other.x) < qint64(x) + w &&
         qint64(y) < qint64(other.y) + other.h && qint64(other.y) < qint64(y) + h;
}

// Only the label has a flag for clearing it; productId, action and count pass false there, so they
// can be replaced through this but not emptied.
LayoutItem LayoutItem::copyWith(const Changes& c) const {
  LayoutItem item = *this;
  takeChange(item.x, c.x);
  takeChange(item.y, c.y);
  takeChange(item.w, c.w);
  takeChange(item.h, c.h);
  takeChange(item.productId, c.productId, false);
  takeChange(item.label, c.label, c.clearLabel);
  takeChange(item.action, c.action, false);
  takeChange(item.text, c.text);
  takeChange(item.flow, c.flow);
  takeChange(item.count, c.count, false);
  return item;
}

// Unset optional fields are left out, not written as their defaults, so the item still follows its
// kind's defaults when read back.
OrderedJson LayoutItem::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = jsonText(id);
  json["kind"] = jsonText(toText(kind));
  json["x"] = x;
  json["y"] = y;
  json["w"] = w;
  json["h"] = h;
  putIfSet(json, "productId", productId);
  putIfSet(json, "label", label);
  if (action) json["action"] = jsonText(toText(*action));
  if (tint) json["tint"] = jsonText(toText(*tint));
  if (tender) json["tender"] = jsonText(toText(*tender));
  if (amountPence) json["amountPence"] = *amountPence;
  json["text"] = jsonText(toText(text));
  // A flow held by an item of another kind is not stored, so it reads back as across.
  if (kind == ItemKind::bar || kind == ItemKind::pageButtons) json["flow"] = jsonText(toText(flow));
  if (count) json["count"] = *count;
  if (fontSize) json["fontSize"] = *fontSize;
  if (align) json["align"] = jsonText(toText(*align));
  if (valign) json["valign"] = jsonText(toText(*valign));
  if (bold) json["bold"] = *bold;
  if (kind == ItemKind::departmentKeys && !departments.isEmpty()) {
    OrderedJson list = OrderedJson::array();
    for (const QString& department : departments) list.push_back(jsonText(department));
    json["departments"] = std::move(list);
  }
  return json;
}

std::optional<LayoutItem> LayoutItem::fromJson(const OrderedJson& value) {
  using namespace layout_json;
  if (!value.is_object()) return std::nullopt;
  LayoutItem item;
  // Early layouts had a kind of their own for a single product button.
  const auto kindText = readText(field(value, "kind"));
  // The older kind becomes a products item with count 1, whatever count the document gives.
  std::optional<ItemKind> kind;
  if (kindText && *kindText == QLatin1String("product")) {
    kind = ItemKind::products;
    item.count = 1;
  } else {
    kind = kindText ? itemKindFromText(*kindText) : std::nullopt;
    if (const auto count = readWhole(field(value, "count"), 1, 60)) item.count = static_cast<int>(*count);
  }
  const auto id = readText(field(value, "id"));
  const auto x = gridNumber(value, "x");
  const auto y = gridNumber(value, "y");
  const auto w = gridNumber(value, "w");
  const auto h = gridNumber(value, "h");
  // These test for presence, not value, so 0 and negative numbers pass. Kind is checked here too,
  // before it is dereferenced below.
  if (!id || id->isEmpty() || !x || !y || !w || !h || !kind) return std::nullopt;
  item.id = *id;
  item.kind = *kind;
  item.x = *x;
  item.y = *y;
  item.w = *w;
  item.h = *h;
  item.label = readLabel(field(value, "label"));
  item.productId = readText(field(value, "productId"));
  item.action = readMember(field(value, "action"), &tillActionFromText);
  item.tint = readMember(field(value, "tint"), &keyTintFromText);
  item.text = readMember(field(value, "text"), &textSizeFromText).value_or(TextSize::normal);
  item.tender = readMember(field(value, "tender"), &tenderKindFromText);
  item.amountPence = readWhole(field(value, "amountPence"));
  item.flow = readMember(field(value, "flow"), &buttonFlowFromText).value_or(ButtonFlow::across);
  // The count was read before the kind was known to be usable, so it is dropped here for kinds
  // that have no use for it. Otherwise two clocks differing only in a stray count would compare
  // unequal.
  if (item.kind != ItemKind::products) item.count.reset();
  if (const auto size = readWhole(field(value, "fontSize"), 10, 64)) item.fontSize = static_cast<int>(*size);
  item.align = readMember(field(value, "align"), &wordsAlignFromText);
  item.valign = readMember(field(value, "valign"), &wordsVAlignFromText);
  item.bold = readFlag(field(value, "bold"));
  const OrderedJson* departments = field(value, "departments");
  if (item.kind == ItemKind::departmentKeys && departments && departments->is_array()) {
    // Keeps the first of each name in document order: A, B, A gives A, B. Elements that are empty
    // or not text are skipped without losing the rest.
    QSet<QString> seen;
    for (const auto& element : *departments) {
      const auto department = readText(&element);
      if (!department || department->isEmpty() || seen.contains(*department)) continue;
      seen.insert(*department);
      item.departments << *department;
    }
  }
  return item;
}

// Covers the same fields as the defaulted operator==, so equal items hash alike. Each step's
// result seeds the next. A field added to the struct should be added here too, or items differing
// only in it will collide.
size_t qHash(const LayoutItem& item, size_t seed) noexcept {
  seed = qHashMulti(seed, item.id, static_cast<int>(item.kind), item.x, item.y, item.w, item.h);
  seed = hashOptional(item.productId, seed);
  seed = hashOptional(item.label, seed);
  seed = hashOptionalEnum(item.action, seed);
  seed = hashOptionalEnum(item.tint, seed);
  seed = qHash(static_cast<int>(item.text), seed);
  seed = hashOptionalEnum(item.tender, seed);
  seed = hashOptional(item.amountPence, seed);
  seed = qHash(static_cast<int>(item.flow), seed);
  seed = hashOptional(item.count, seed);
  seed = hashOptional(item.fontSize, seed);
  seed = hashOptionalEnum(item.align, seed);
  seed = hashOptionalEnum(item.valign, seed);
  seed = hashOptional(item.bold, seed);
  return qHashRange(item.departments.cbegin(), item.departments.cend(), seed);
}
