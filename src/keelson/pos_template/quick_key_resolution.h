// The quick keys a page shows, worked out from the keys the back office saved
// and the shop's departments: an untouched page gets default keys, keys of the
// cashback charge departments disappear, a key for a "Cashback" department
// becomes the cashback key, and the first page of a till that offers cashback
// gets a cashback key of its own.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "keelson/pos_template/key_tint.h"
#include "keelson/pos_template/quick_key.h"

// A department or category as the caller describes it for the quick keys
// (tags are never among them).
struct DepartmentRecord {
  QString id{};
  bool live = false;  // active and not deleted
  QString name{};
  std::optional<QString> parentId{};  // a category carries its department's id
  int sort = 0;

  bool operator==(const DepartmentRecord&) const = default;
};

// True for a page nobody has filled yet: no keys, and the name "Quick keys".
bool isUntouchedQuickKeysPage(const QuickKeyPage& page);

// Keys for an untouched page: the starter departments when starter keys are on
// and the shop has any of them, else one key for each top-level department
// (its first live category where it has one), at most nine.
QList<QuickKey> defaultQuickKeys(const QList<DepartmentRecord>& departments, bool starterKeys);

// Department and category keys of the hidden ids become gaps; the gaps left at
// the end go.
QList<QuickKey> withoutHiddenKeys(const QList<QuickKey>& keys, const QSet<QString>& hiddenIds);

// The first key that is or stands for the cashback key becomes the cashback
// key, keeping its looks; later ones become gaps, and gaps at the end go.
QList<QuickKey> withCashbackKeys(const QList<QuickKey>& keys, const QSet<QString>& cashbackIds);

// The keys to show for `page`. `pages` are the template's pages, empty when
// the till offers no cashback key.
QList<QuickKey> resolveQuickKeys(const QuickKeyPage& page, const QList<QuickKeyPage>& pages,
                                 const QList<DepartmentRecord>& departments, bool cashbackOffered, bool starterKeys);
