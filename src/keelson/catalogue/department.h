// Departments and categories of the catalogue, the lists the department keys
// and department pages offer, and the icons departments are drawn with.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct Department {
  QString id{};
  QString name{};
  std::optional<QString> icon{};    // an icon name
  std::optional<QString> colour{};  // its own colour, else its parent's
  int vatRate = 20;
  std::optional<QString> taxRateId{};
  std::optional<QString> parentId{};  // none for a top-level department
  std::optional<int> minAge{};
  bool bornBan = false;
  bool isTag = false;  // a tag, never offered as a department key
  int sort = 0;
  bool active = false;
  bool deleted = false;

  bool operator==(const Department&) const = default;

  struct Changes {
    std::optional<QString> id{};
    std::optional<QString> name{};
    std::optional<QString> icon{};
    bool clearIcon = false;
    std::optional<QString> colour{};
    bool clearColour = false;
    std::optional<int> vatRate{};
    std::optional<QString> taxRateId{};
    bool clearTaxRateId = false;
    std::optional<QString> parentId{};
    bool clearParentId = false;
    std::optional<int> minAge{};
    bool clearMinAge = false;
    std::optional<bool> bornBan{};
    std::optional<bool> isTag{};
    std::optional<int> sort{};
    std::optional<bool> active{};
    std::optional<bool> deleted{};
  };
  [[nodiscard]] Department copyWith(const Changes& changes) const;
};

// The departments of the department keys, in the given order: no tags, and
// none of the cashback charge departments or their categories.
QList<Department> keyDepartments(const QList<Department>& departments);
// The departments without a parent, in the given order.
QList<Department> topLevelDepartments(const QList<Department>& departments);
// The outlined Material icon a department is drawn with; "inventory_2" for
// "inventory", for any name not in the till's set, and for none.
QString departmentIcon(const std::optional<QString>& iconName);
