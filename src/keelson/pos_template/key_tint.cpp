/*
 * Translates key tints to and from their stored names through one table, and picks out the
 * cashback departments by comparing names. The JSON and button colour readers both end in
 * keyTintFromText, so an unknown name gives no tint by every route.
 */
#include "keelson/pos_template/key_tint.h"

#include <array>

namespace {
// Must be kept in step with the enum. If the size is raised without a new row, the code still
// compiles and the spare entry has a null name.
constexpr std::array<std::pair<KeyTint, const char*>, 13> kTints{{
    {KeyTint::neutral, "neutral"},
    {KeyTint::amber, "amber"},
    {KeyTint::green, "green"},
    {KeyTint::red, "red"},
    {KeyTint::blue, "blue"},
    {KeyTint::purple, "purple"},
    {KeyTint::teal, "teal"},
    {KeyTint::pink, "pink"},
    {KeyTint::grey, "grey"},
    {KeyTint::yellow, "yellow"},
    {KeyTint::greenSolid, "greenSolid"},
    {KeyTint::amberSolid, "amberSolid"},
    {KeyTint::ink, "ink"},
}};
}  // namespace

QString toText(KeyTint tint) {
  for (const auto& [member, name] : kTints)
    if (member == tint) return QString::fromLatin1(name);
  return {};
}

std::optional<KeyTint> keyTintFromText(const QString& name) {
  for (const auto& [member, memberName] : kTints)
    if (name == QLatin1String(memberName)) return member;
  return std::nullopt;
}

std::optional<KeyTint> keyTintFromJson(const nlohmann::ordered_json& value) {
  // Asking for a string from any other JSON type would throw.
  if (!value.is_string()) return std::nullopt;
  return keyTintFromText(QString::fromStdString(value.get<std::string>()));
}

std::optional<KeyTint> keyTintFromButtonColour(const QString& colour) {
  // A stored "grey" button colour means a plain key, not the grey tint.
  if (colour == u"grey") return KeyTint::neutral;
  return keyTintFromText(colour);
}

bool departmentNameMatches(const QString& name, QStringView word) {
  return name.trimmed().toLower() == word.toString().toLower();
}

QList<QString> cashbackChargeIds(const QList<DepartmentTriple>& departments) {
  QList<QString> ids;
  for (const auto& department : departments)
    if (!department.parentId && departmentNameMatches(department.name, u"Cashback charge")) ids << department.id;
  // A copy, because the loop below adds to ids: testing against the growing list would also let in
  // children of categories, depending on their order. The second pass finds a category even when
  // it is listed before its department.
  const QList<QString> tops = ids;
  for (const auto& department : departments)
    if (department.parentId && tops.contains(*department.parentId)) ids << department.id;
  return ids;
}

QList<QString> cashbackCategoryIds(const QList<DepartmentTriple>& departments) {
  QList<QString> ids;
  // The whole name has to match, so "Cashback charge" is not taken here.
  for (const auto& department : departments)
    if (departmentNameMatches(department.name, u"Cashback")) ids << department.id;
  return ids;
}
