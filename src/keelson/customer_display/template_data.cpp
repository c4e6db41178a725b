// The JSON form of a promotion slide's template data.
#include "keelson/customer_display/template_data.h"

namespace {

// A default-built OrderedJson is null, so a missing picture is written as null and not left out.
OrderedJson textOrNull(const std::optional<QString>& text) {
  return text ? OrderedJson(jsonText(*text)) : OrderedJson();
}

// A list field: none or null is the empty list; anything but a list is wrong.
const OrderedJson* listOf(const OrderedJson& json, const char* key) {
  const OrderedJson* value = fieldOf(json, key);
  // Without this check a range-for would walk an object's values, or visit a lone number once, as
  // if it were a list.
  if (value && !value->is_array()) {
    throw JsonTypeError(std::string("\"") + key + "\" should be a list, not " + value->type_name());
  }
  return value;
}

}  // namespace

// Keys are set in the struct's field order, and absent optionals are written too, so the set of
// keys does not depend on the data.
OrderedJson TemplateData::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["name"] = jsonText(name);
  json["title"] = jsonText(title);
  json["kicker"] = jsonText(kicker);
  json["big"] = jsonText(big);
  putOrNull(json, "wasPence", wasPence);
  putOrNull(json, "savePence", savePence);
  // Each list starts as an explicit array: a plain OrderedJson would stay null when there is
  // nothing to add, where an empty list is meant.
  OrderedJson pictureList = OrderedJson::array();
  for (const std::optional<QString>& picture : pictures) pictureList.push_back(textOrNull(picture));
  json["pictures"] = std::move(pictureList);
  OrderedJson groupList = OrderedJson::array();
  for (const TemplateGroup& group : groups) {
    OrderedJson entry = OrderedJson::object();
    entry["name"] = jsonText(group.name);
    entry["product"] = jsonText(group.product);
    entry["picture"] = textOrNull(group.picture);
    groupList.push_back(std::move(entry));
  }
  json["groups"] = std::move(groupList);
  putOrNull(json, "memberPence", memberPence);
  putOrNull(json, "normalPence", normalPence);
  putOrNull(json, "ends", ends);
  putOrNull(json, "headline", headline);
  putOrNull(json, "line", line);
  OrderedJson itemList = OrderedJson::array();
  for (const QString& item : items) itemList.push_back(jsonText(item));
  json["items"] = std::move(itemList);
  OrderedJson tagList = OrderedJson::array();
  for (const QString& tag : tags) tagList.push_back(jsonText(tag));
  json["tags"] = std::move(tagList);
  putOrNull(json, "joiner", joiner);
  putOrNull(json, "pick", pick);
  json["worthLabel"] = jsonText(worthLabel);
  return json;
}

// Fills a default-built value key by key; the first wrong type throws, and the half-filled value
// is dropped.
TemplateData TemplateData::fromJson(const OrderedJson& json) {
  TemplateData data;
  // Missing and empty become the same for these four texts, while fields such as ends and joiner
  // stay optional and keep the difference.
  data.name = optionalText(json, "name").value_or(QString());
  data.title = optionalText(json, "title").value_or(QString());
  data.kicker = optionalText(json, "kicker").value_or(QString());
  data.big = optionalText(json, "big").value_or(QString());
  data.wasPence = optionalWhole(json, "wasPence");
  data.savePence = optionalWhole(json, "savePence");
  if (const OrderedJson* list = listOf(json, "pictures")) {
    for (const OrderedJson& picture : *list) {
      // A null entry keeps its place: a list of "a", null, "b" gives three pictures with the
      // middle one unset. Items and tags have no such branch.
      data.pictures.append(picture.is_null() ? std::nullopt : std::optional<QString>(textOf(picture)));
    }
  }
  if (const OrderedJson* list = listOf(json, "groups")) {
    for (const OrderedJson& entry : *list) {
      if (!entry.is_object()) throw JsonTypeError(std::string("a group should be an object, not ") + entry.type_name());
      // The braces fill TemplateGroup by position, so reordering its two QString fields would swap
      // name and product without a compile error.
      data.groups.append({optionalText(entry, "name").value_or(QString()),
                          optionalText(entry, "product").value_or(QString()), optionalText(entry, "picture")});
    }
  }
  data.memberPence = optionalWhole(json, "memberPence");
  data.normalPence = optionalWhole(json, "normalPence");
  data.ends = optionalText(json, "ends");
  data.headline = optionalText(json, "headline");
  data.line = optionalText(json, "line");
  if (const OrderedJson* list = listOf(json, "items")) {
    for (const OrderedJson& item : *list) data.items.append(textOf(item));
  }
  if (const OrderedJson* list = listOf(json, "tags")) {
    for (const OrderedJson& tag : *list) data.tags.append(textOf(tag));
  }
  data.joiner = optionalText(json, "joiner");
  data.pick = optionalText(json, "pick");
  // Repeats the member's default in the struct; change both together, or a slide read without the
  // key would differ from a default-built one.
  data.worthLabel = optionalText(json, "worthLabel").value_or(QStringLiteral("Was"));
  return data;
}
