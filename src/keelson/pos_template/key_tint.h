// The named colours of product keys, layout items and quick keys, and the
// departments found by name: where the cashback charge is sold and the
// department that stands for the cashback key.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// Stored by member name. The colours themselves belong to the till look.
enum class KeyTint { neutral, amber, green, red, blue, purple, teal, pink, grey, yellow, greenSolid, amberSolid, ink };

QString toText(KeyTint tint);
// The tint whose name equals the text exactly (case matters), else none.
std::optional<KeyTint> keyTintFromText(const QString& name);
// As keyTintFromText for a JSON value; none for a value that is not text.
std::optional<KeyTint> keyTintFromJson(const nlohmann::ordered_json& value);
// A product's stored button colour: "grey" is the neutral key; other names as above.
std::optional<KeyTint> keyTintFromButtonColour(const QString& colour);

// A department or category as the callers describe it for the name rules.
struct DepartmentTriple {
  QString id{};
  QString name{};
  std::optional<QString> parentId{};  // a category carries its department's id

  bool operator==(const DepartmentTriple&) const = default;
};

// Whether a department's name, trimmed and in lower case, is the word in lower case.
bool departmentNameMatches(const QString& name, QStringView word);

// Top-level departments named "Cashback charge", with their direct categories.
QList<QString> cashbackChargeIds(const QList<DepartmentTriple>& departments);
// Departments at any level named "Cashback".
QList<QString> cashbackCategoryIds(const QList<DepartmentTriple>& departments);
