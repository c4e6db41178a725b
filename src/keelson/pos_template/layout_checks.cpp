/*
 * Checks item lists and adapts them before they are used as a till screen. itemsProblem and
 * sellProblem return the first problem as a sentence for the user, or nothing when the list
 * passes; the first covers how items fit together, the second what a till needs in order to sell.
 * The with functions leave their input alone and return a changed copy: fixed items for classic
 * looks, reassigned buttons, button flow, and pay buttons removed with their space given to
 * neighbours. asLoaded has the last word on whether a template is used at all.
 */
#include "keelson/pos_template/layout_checks.h"

#include <QHash>

#include <algorithm>

#include "keelson/pos_template/built_in_layouts.h"

namespace {
QString lowerLabel(ItemKind kind) { return labelOf(kind).toLower(); }

bool anyOf(const QList<LayoutItem>& items, auto predicate) {
  return std::any_of(items.cbegin(), items.cend(), predicate);
}

// The order decides which message the user sees: place and size come before missing choices. With
// allowUnpicked, a single product button may still be without its product, but the other choices
// stay compulsory.
std::optional<QString> itemProblem(const LayoutItem& item, bool allowUnpicked) {
  if (!item.onScreen()) return QStringLiteral("Keep the %1 inside the screen.").arg(lowerLabel(item.kind));
  if (item.w < item.minW() || item.h < item.minH())
    return QStringLiteral("The %1 can\u2019t be any smaller.").arg(lowerLabel(item.kind));
  if (item.isSingleProduct() && !item.productId && !allowUnpicked)
    return QStringLiteral("Pick a product for each single product button.");
  if (item.kind == ItemKind::action && !item.action) return QStringLiteral("Pick what each action button does.");
  if (item.kind == ItemKind::tender && !item.tender) return QStringLiteral("Pick how each pay button takes payment.");
  // The limit is in pence, so 100'000 is the 1,000 of the message. The test for a missing amount
  // comes first because the others read the value.
  if (item.kind == ItemKind::cashNote && (!item.amountPence || *item.amountPence < 1 || *item.amountPence > 100'000))
    return QStringLiteral("Give each cash note an amount up to 1,000.");
  return std::nullopt;
}

// Both tests count: an action button with any other id is neither reassigned nor dropped as a
// repeat by withButtons.
bool isPlaceAction(const LayoutItem& item) {
  return item.kind == ItemKind::action && PosTemplate::buttonPlaceIds().contains(item.id);
}

// Grows the pay buttons beside a removed one into its space: the first
// neighbour (above, or left) by half the gap rounded up, the second by the
// rest, moving towards the gap. Neighbours on the same column win over
// neighbours on the same row.
void closeGap(QList<LayoutItem>& items, const LayoutItem& removed) {
  // Returns a pointer into the list, which stays valid because closeGap only resizes items and
  // never adds or removes any.
  auto payButtonWhere = [&](auto test) -> LayoutItem* {
    for (LayoutItem& item : items)
      if (item.kind == ItemKind::tender && test(item)) return &item;
    return nullptr;
  };
  LayoutItem* first = payButtonWhere([&](const LayoutItem& item) {
    return item.x == removed.x && item.w == removed.w && item.y + item.h == removed.y;
  });
  LayoutItem* second = payButtonWhere([&](const LayoutItem& item) {
    return item.x == removed.x && item.w == removed.w && item.y == removed.y + removed.h;
  });
  bool vertical = true;
  if (!first && !second) {
    vertical = false;
    first = payButtonWhere([&](const LayoutItem& item) {
      return item.y == removed.y && item.h == removed.h && item.x + item.w == removed.x;
    });
    second = payButtonWhere([&](const LayoutItem& item) {
      return item.y == removed.y && item.h == removed.h && item.x == removed.x + removed.w;
    });
  }
  const int gap = vertical ? removed.h : removed.w;
  // With a gap of 5 and two neighbours the shares are 3 and 2; a lone neighbour takes all 5. In
  // the service counter, removing the 4-row voucher button gives Cash and Card 2 rows each.
  const int firstShare = !first ? 0 : !second ? gap : (gap + 1) / 2;
  const int secondShare = gap - firstShare;
  if (first) (vertical ? first->h : first->w) += firstShare;
  // The start moves back by as much as the size grows, so the far edge stays put: Card at row 29
  // with 6 rows becomes row 27 with 8, still ending at 35.
  if (second) {
    (vertical ? second->h : second->w) += secondShare;
    (vertical ? second->y : second->x) -= secondShare;
  }
}
}  // namespace

// Checks on the whole list come first, then each item, then overlaps, and only the first problem
// is reported. An empty list passes here; sellProblem is what asks for a sale panel.
std::optional<QString> itemsProblem(const QList<LayoutItem>& items, bool allowUnpicked) {
  if (items.size() > kMaxLayoutItems) return QStringLiteral("There are too many things on the screen. Remove some.");
  for (int k = 0; k < kItemKindCount; ++k) {
    // The cast needs the kinds to be numbered from 0 without gaps, up to kItemKindCount.
    const auto kind = static_cast<ItemKind>(k);
    if (!onlyOneOf(kind)) continue;
    if (std::count_if(items.cbegin(), items.cend(), [&](const LayoutItem& item) { return item.kind == kind; }) >= 2)
      return QStringLiteral("There can only be one %1.").arg(lowerLabel(kind));
  }
  const auto isKind = [](ItemKind kind) { return [kind](const LayoutItem& item) { return item.kind == kind; }; };
  if (anyOf(items, isKind(ItemKind::pageButtons)) &&
      !anyOf(items, [](const LayoutItem& i) { return i.isProductGrid(); }))
    return QStringLiteral("Page buttons need product buttons. Add them, or remove the page buttons.");
  const bool takesPayment = anyOf(items, [](const LayoutItem& item) {
    return item.kind == ItemKind::tender || item.kind == ItemKind::cashNote || item.kind == ItemKind::payment;
  });
  // A tender meets this rule by itself, so it only stops lists with cash notes or a payment panel
  // and no pay button.
  if (takesPayment && !anyOf(items, isKind(ItemKind::tender)))
    return QStringLiteral("Taking payment on the screen needs a Cash or Card button. Add one.");
  QSet<QString> ids;
  for (const LayoutItem& item : items) {
    if (ids.contains(item.id)) return QStringLiteral("Something on the screen is there twice.");
    ids.insert(item.id);
    if (auto problem = itemProblem(item, allowUnpicked)) return problem;
  }
  // Starting j after i compares each pair once and no item with itself. The message names the
  // later item of the pair.
  for (qsizetype i = 0; i < items.size(); ++i)
    for (qsizetype j = i + 1; j < items.size(); ++j)
      if (items[i].overlaps(items[j]))
        return QStringLiteral("That spot has the %1 in it. Move it somewhere free.").arg(lowerLabel(items[j].kind));
  return std::nullopt;
}

// Looks only at what selling needs and not at overlaps or sizes, which are left to itemsProblem.
std::optional<QString> sellProblem(const QList<LayoutItem>& items) {
  if (anyOf(items, [](const LayoutItem& item) { return !item.onScreen(); }))
    return QStringLiteral("Put the parked blocks on the screen, or delete them.");
  if (!anyOf(items, [](const LayoutItem& item) { return item.kind == ItemKind::sale; }))
    return QStringLiteral("Add the sale panel back so the till can sell.");
  const bool closable = anyOf(items, [](const LayoutItem& item) {
    return item.kind == ItemKind::bar || (item.kind == ItemKind::action && item.action == TillAction::menu);
  });
  if (!closable) return QStringLiteral("Add the Menu bar or a Menu button so staff can close the till.");
  return std::nullopt;
}

QList<LayoutItem> withFixedItems(const PosTemplate& layout, const QList<LayoutItem>& items) {
  if (!isClassicLook(layout.look)) return items;
  // In a classic look only the products of the two single buttons are the shop's own.
  QHash<QString, QString> picks;
  for (const LayoutItem& item : items)
    if (item.isSingleProduct() && item.productId) picks.insert(item.id, *item.productId);
  // A copy of the shared list, so the shop's products never get into the fixed items themselves. A
  // pick whose id is not in the fixed list is dropped.
  QList<LayoutItem> fixed = classicFixedItems();
  for (LayoutItem& item : fixed)
    if (item.isSingleProduct() && picks.contains(item.id)) item.productId = picks.value(item.id);
  return fixed;
}

// The JSON object maps a button's id to an action name, or to null to take the button away. An
// unknown or unassignable action leaves the button as it was, so one bad entry does not spoil the
// rest.
QList<LayoutItem> withButtons(const QList<LayoutItem>& items, const OrderedJson* buttons) {
  if (!buttons || !buttons->is_object() || buttons->empty()) return items;
  QList<LayoutItem> changed;
  for (const LayoutItem& item : items) {
    // Buttons outside the fixed places get end() too, so they share the path of places with no
    // entry and are kept unchanged.
    const auto entry = isPlaceAction(item) ? buttons->find(item.id.toStdString()) : buttons->end();
    if (entry == buttons->end()) {
      changed << item;
      continue;
    }
    if (entry->is_null()) continue;
    const auto action =
        entry->is_string() ? tillActionFromText(QString::fromStdString(entry->get<std::string>())) : std::nullopt;
    if (!action || !isAssignableToButton(*action) || action == item.action) {
      changed << item;
      continue;
    }
    std::optional<QString> label;
    if (*action == TillAction::lock) label = QStringLiteral("Logout");
    if (*action == TillAction::reprint) label = QStringLiteral("Receipt");
    // Without a label of its own for the new action, the old one is cleared; otherwise a former
    // lock button would go on saying "Logout".
    changed << item.copyWith({.label = label, .clearLabel = !label, .action = action});
  }
  // Each action sits on one fixed button at most: the earliest keeps it.
  QList<LayoutItem> result;
  // Earliest means list order, not which button was reassigned: a button given an action that an
  // earlier one already has is itself the one dropped.
  QSet<int> placed;
  for (const LayoutItem& item : changed) {
    if (isPlaceAction(item) && item.action) {
      const int action = static_cast<int>(*item.action);
      if (placed.contains(action)) continue;
      placed.insert(action);
    }
    result << item;
  }
  return result;
}

QList<LayoutItem> withShapeFlows(const QList<LayoutItem>& items, ScreenSize screen) {
  QList<LayoutItem> result = items;
  for (LayoutItem& item : result) {
    if (item.kind != ItemKind::bar && item.kind != ItemKind::pageButtons) continue;
    // Cells are turned into pixels because a cell need not be square. On 1920 by 1080 with 48
    // columns and 35 rows, a bar of 34 by 3 cells is 1360 by about 93 pixels and runs across. A
    // tie also goes across.
    const double wide = double(screen.width) * item.w / kGridColumns;
    const double high = double(screen.height) * item.h / kGridRows;
    item.flow = wide >= high ? ButtonFlow::across : ButtonFlow::down;
  }
  return result;
}

PosTemplate withoutTenders(const PosTemplate& layout, const QSet<TenderKind>& kinds) {
  const auto goes = [&](const LayoutItem& item) {
    return item.kind == ItemKind::tender && item.tender && kinds.contains(*item.tender);
  };
  if (!anyOf(layout.items, goes)) return layout;
  QList<LayoutItem> kept;
  QList<LayoutItem> removed;
  // All removed buttons leave before any gap is closed, so none of them is picked as a neighbour.
  // The gaps close in list order: with voucher and Card gone from the service counter, Cash takes
  // 4 rows, then touches Card's gap and takes 6 more, ending 15 high.
  for (const LayoutItem& item : layout.items) (goes(item) ? removed : kept) << item;
  for (const LayoutItem& gone : removed) closeGap(kept, gone);
  return layout.copyWith({.items = kept});
}

bool isOffered(const PosTemplate& layout) { return layout.look == LayoutLook::orvik; }

// Replaces the whole template, not just its look, so the items and picks of one that is not
// offered go with it. The fallback has the offered look itself, so a second pass changes nothing.
PosTemplate asLoaded(const PosTemplate& layout) { return isOffered(layout) ? layout : fallbackTemplate(); }
