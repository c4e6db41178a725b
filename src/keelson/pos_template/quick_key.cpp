/*
 * Turns quick keys and their pages into JSON and back, and hashes both for Qt's hash containers.
 * Reading is lenient: a page leaves out an element that gives no usable key, and a key drops an
 * optional colour or reason it can't use but is itself kept. Pages are trimmed of blank keys at
 * the end both when read and when written, while a blank between two keys stays because it holds a
 * position.
 */
#include "keelson/pos_template/quick_key.h"

#include <array>

#include "keelson/pos_template/layout_names.h"

namespace {
constexpr std::array<EnumName<QuickKeyKind>, 6> kKinds{{
    {QuickKeyKind::product, "product"},
    {QuickKeyKind::department, "department"},
    {QuickKeyKind::category, "category"},
    {QuickKeyKind::cashback, "cashback"},
    {QuickKeyKind::action, "action"},
    {QuickKeyKind::blank, "blank"},
}};

// The length test comes first, so at(0) is not reached for empty text. Both letter cases pass
// here; fromJson stores the upper-case form.
bool isHexColour(const QString& text) {
  if (text.size() != 7 || text.at(0) != u'#') return false;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

// Hashes whether the text is present as well as the text, because an absent label and an empty one
// compare unequal.
size_t hashText(const std::optional<QString>& text, size_t seed) {
  return qHashMulti(seed, text.has_value(), text.value_or(QString()));
}
}  // namespace

QString toText(QuickKeyKind kind) { return storedNameOf<QuickKeyKind>(kKinds, kind); }
std::optional<QuickKeyKind> quickKeyKindFromText(const QString& name) {
  return memberNamed<QuickKeyKind>(kKinds, name);
}

std::optional<TillAction> QuickKey::action() const {
  if (kind != QuickKeyKind::action) return std::nullopt;
  const auto action = tillActionFromText(refId);
  // An unknown id leaves the optional empty, which equals neither value, so it ends in none just
  // as "refund" does.
  if (action == TillAction::paidIn || action == TillAction::paidOut) return action;
  return std::nullopt;
}

OrderedJson QuickKey::toJson() const {
  OrderedJson json = OrderedJson::object();
  // No "kind" is written here, which fromJson relies on reading as a product.
  if (kind == QuickKeyKind::product) {
    json["productId"] = jsonText(refId);
  } else {
    json["kind"] = jsonText(toText(kind));
    json["refId"] = jsonText(refId);
  }
  putIfSet(json, "label", label);
  if (tint) json["tint"] = jsonText(toText(*tint));
  putIfSet(json, "colour", colour);
  putIfSet(json, "reasonKey", reasonKey);
  return json;
}

std::optional<QuickKey> QuickKey::fromJson(const OrderedJson& value) {
  using namespace layout_json;
  if (!value.is_object()) return std::nullopt;
  // Keys saved before kinds existed are product keys, so anything unknown is one.
  const auto kind = readMember(field(value, "kind"), &quickKeyKindFromText).value_or(QuickKeyKind::product);
  // Returns before the id check, so a stored gap needs no id and loses any looks saved with it.
  if (kind == QuickKeyKind::blank) return blank();
  QuickKey key;
  key.kind = kind;
  std::optional<QString> refId;
  if (kind == QuickKeyKind::product) {
    const OrderedJson* productId = field(value, "productId");
    // "refId" is consulted only when no "productId" member is found. It serves elements whose
    // unknown kind was read as product.
    refId = productId ? readText(productId) : readText(field(value, "refId"));
  } else if (kind == QuickKeyKind::cashback) {
    refId = QStringLiteral("cashback");
  } else {
    refId = readText(field(value, "refId"));
  }
  if (!refId || refId->isEmpty()) return std::nullopt;
  key.refId = *refId;
  // Must follow the setting of kind and refId, since action() reads both.
  if (kind == QuickKeyKind::action && !key.action()) return std::nullopt;
  key.label = readLabel(field(value, "label"));
  key.tint = readMember(field(value, "tint"), &keyTintFromText);
  if (const auto colour = readText(field(value, "colour")); colour && isHexColour(*colour))
    key.colour = colour->toUpper();
  if (kind == QuickKeyKind::action) {
    if (const auto reason = readText(field(value, "reasonKey")); reason && !reason->isEmpty()) key.reasonKey = reason;
  }
  return key;
}

QList<QuickKey> QuickKeyPage::withoutTrailingBlanks(QList<QuickKey> keys) {
  while (!keys.isEmpty() && keys.last().isBlank()) keys.removeLast();
  return keys;
}

OrderedJson QuickKeyPage::toJson() const {
  OrderedJson list = OrderedJson::array();
  for (const QuickKey& key : withoutTrailingBlanks(keys)) list.push_back(key.toJson());
  OrderedJson json = OrderedJson::object();
  json["name"] = jsonText(name);
  json["keys"] = std::move(list);
  return json;
}

std::optional<QuickKeyPage> QuickKeyPage::fromJson(const OrderedJson& value) {
  using namespace layout_json;
  if (!value.is_object()) return std::nullopt;
  const QString name = readText(field(value, "name")).value_or(QString()).trimmed();
  if (name.isEmpty()) return std::nullopt;
  QuickKeyPage page;
  page.name = cut(name, 24);
  const OrderedJson* keys = field(value, "keys");
  if (keys && keys->is_array()) {
    for (const auto& element : *keys) {
      // Counts accepted keys, blanks included, not elements, so unusable elements don't use up the
      // limit.
      if (page.keys.size() == kMaxQuickKeysPerPage) break;
      // A rejected element leaves no gap: the keys after it move up one place.
      if (const auto key = QuickKey::fromJson(element)) page.keys << *key;
    }
  }
  page.keys = withoutTrailingBlanks(page.keys);
  return page;
}

size_t qHash(const QuickKey& key, size_t seed) noexcept {
  seed = qHashMulti(seed, static_cast<int>(key.kind), key.refId);
  seed = hashText(key.reasonKey, seed);
  seed = hashText(key.label, seed);
  // The presence flag keeps an unset tint apart from a tint set to neutral.
  seed = qHashMulti(seed, key.tint.has_value(), static_cast<int>(key.tint.value_or(KeyTint::neutral)));
  return hashText(key.colour, seed);
}

size_t qHash(const QuickKeyPage& page, size_t seed) noexcept {
  return qHashRange(page.keys.cbegin(), page.keys.cend(), qHash(page.name, seed));
}
