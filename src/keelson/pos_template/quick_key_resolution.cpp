/*
 * Works out the keys to show from a saved page without changing the page. resolveQuickKeys drives
 * the rest: it takes default keys or the saved keys with hidden ones blanked, then merges the
 * cashback keys, and last may append a cashback key. A key that must go is replaced by a blank
 * rather than removed, so the keys after it keep their positions.
 */
#include "keelson/pos_template/quick_key_resolution.h"

#include <algorithm>
#include <array>

namespace {

// Limits only the department fallback; starter keys are bounded by their eight names.
constexpr int kMaxDefaultKeys = 9;
// The cashback key takes the place of the last default key.
constexpr int kKeysBesideCashback = 8;

// The departments a new shop most often wants a key for, in the order they get one.
constexpr std::array<const char16_t*, 8> kStarterNames{
    u"Tobacco", u"Vape", u"Lottery", u"News & Magazines", u"Beer", u"Wine", u"Soft Drinks", u"Grocery",
};

QList<DepartmentTriple> triplesOf(const QList<DepartmentRecord>& departments) {
  QList<DepartmentTriple> triples;
  triples.reserve(departments.size());
  for (const DepartmentRecord& d : departments) triples << DepartmentTriple{d.id, d.name, d.parentId};
  return triples;
}

QSet<QString> setOf(const QList<QString>& ids) { return QSet<QString>(ids.cbegin(), ids.cend()); }

bool isDepartmentKey(const QuickKey& key) {
  return key.kind == QuickKeyKind::department || key.kind == QuickKeyKind::category;
}

QuickKey keyFor(const DepartmentRecord& department) {
  return {department.parentId ? QuickKeyKind::category : QuickKeyKind::department, department.id};
}

}  // namespace

bool isUntouchedQuickKeysPage(const QuickKeyPage& page) { return page.keys.isEmpty() && page.name == u"Quick keys"; }

QList<QuickKey> defaultQuickKeys(const QList<DepartmentRecord>& departments, bool starterKeys) {
  const QList<DepartmentTriple> triples = triplesOf(departments);
  // Both kinds of cashback id are left out of the defaults, so no default key stands for cashback
  // beside the one resolveQuickKeys may append.
  const QSet<QString> cashback = setOf(cashbackChargeIds(triples)) + setOf(cashbackCategoryIds(triples));
  QList<DepartmentRecord> candidates;
  for (const DepartmentRecord& d : departments) {
    if (d.live && !cashback.contains(d.id)) candidates << d;
  }
  // The loops below take the first match, so this order decides which department or category gets
  // the key.
  std::stable_sort(candidates.begin(), candidates.end(), [](const DepartmentRecord& a, const DepartmentRecord& b) {
    if (a.sort != b.sort) return a.sort < b.sort;
    return a.name < b.name;
  });

  QList<QuickKey> keys;
  if (starterKeys) {
    for (const char16_t* starter : kStarterNames) {
      // Both pointers aim into candidates, which must not change while they are in use.
      const DepartmentRecord* first = nullptr;
      const DepartmentRecord* firstCategory = nullptr;
      for (const DepartmentRecord& d : candidates) {
        if (!departmentNameMatches(d.name, QStringView(starter))) continue;
        if (!first) first = &d;
        if (d.parentId && !firstCategory) firstCategory = &d;
      }
      // A category is the narrower key, so "Beer" under "Drinks" wins over a
      // top-level "Beer".
      if (const DepartmentRecord* picked = firstCategory ? firstCategory : first) keys << keyFor(*picked);
    }
    // With no starter name matched, the general rule below applies instead.
    if (!keys.isEmpty()) return keys;
  }

  for (const DepartmentRecord& top : candidates) {
    if (keys.size() == kMaxDefaultKeys) break;
    // A category gets a key only through its department, so one whose department was filtered out
    // gets none here.
    if (top.parentId) continue;
    const auto category = std::find_if(candidates.cbegin(), candidates.cend(),
                                       [&top](const DepartmentRecord& d) { return d.parentId == top.id; });
    keys << (category != candidates.cend() ? keyFor(*category) : keyFor(top));
  }
  return keys;
}

QList<QuickKey> withoutHiddenKeys(const QList<QuickKey>& keys, const QSet<QString>& hiddenIds) {
  QList<QuickKey> shown;
  shown.reserve(keys.size());
  for (const QuickKey& key : keys)
    shown << (isDepartmentKey(key) && hiddenIds.contains(key.refId) ? QuickKey::blank() : key);
  return QuickKeyPage::withoutTrailingBlanks(shown);
}

QList<QuickKey> withCashbackKeys(const QList<QuickKey>& keys, const QSet<QString>& cashbackIds) {
  const auto cashbackLike = [&cashbackIds](const QuickKey& key) {
    return key.kind == QuickKeyKind::cashback || (isDepartmentKey(key) && cashbackIds.contains(key.refId));
  };
  // Without a cashback key the list is returned as it came, blanks at the end included.
  if (std::none_of(keys.cbegin(), keys.cend(), cashbackLike)) return keys;
  QList<QuickKey> merged;
  merged.reserve(keys.size());
  bool placed = false;
  // For example, a key for a cashback department, a product and a cashback key become cashback,
  // product and blank, and the blank is then trimmed off.
  for (const QuickKey& key : keys) {
    if (!cashbackLike(key)) {
      merged << key;
    } else if (placed) {
      // One cashback key is enough; a second would ask for cashback twice.
      merged << QuickKey::blank();
    } else {
      // Starts from a fresh cashback key so that the department's id does not carry over; only the
      // looks are copied.
      QuickKey cashback = QuickKey::cashback();
      cashback.label = key.label;
      cashback.tint = key.tint;
      cashback.colour = key.colour;
      merged << cashback;
      placed = true;
    }
  }
  return QuickKeyPage::withoutTrailingBlanks(merged);
}

QList<QuickKey> resolveQuickKeys(const QuickKeyPage& page, const QList<QuickKeyPage>& pages,
                                 const QList<DepartmentRecord>& departments, bool cashbackOffered, bool starterKeys) {
  const QList<DepartmentTriple> triples = triplesOf(departments);
  const bool untouched = isUntouchedQuickKeysPage(page);
  // Charge ids are hidden here, while category ids are left for the next step, which turns their
  // keys into the cashback key. Defaults need no hiding, since they exclude both.
  QList<QuickKey> keys = untouched ? defaultQuickKeys(departments, starterKeys)
                                   : withoutHiddenKeys(page.keys, setOf(cashbackChargeIds(triples)));
  keys = withCashbackKeys(keys, setOf(cashbackCategoryIds(triples)));

  const bool anyPageHasCashback = std::any_of(pages.cbegin(), pages.cend(), [](const QuickKeyPage& p) {
    return std::any_of(p.keys.cbegin(), p.keys.cend(),
                       [](const QuickKey& key) { return key.kind == QuickKeyKind::cashback; });
  });
  // The page is matched by value, not by identity. The isEmpty test must stay before first(),
  // which needs a non-empty list.
  if (cashbackOffered && untouched && !anyPageHasCashback && !pages.isEmpty() && pages.first() == page) {
    // Nine defaults are cut to eight, so the cashback key makes nine again. Starter keys number at
    // most eight and need no cut.
    if (!starterKeys) keys = keys.mid(0, kKeysBesideCashback);
    keys << QuickKey::cashback();
  }
  return keys;
}
