/*
 * Works out what each action key shows and runs its tap. Both key and tap look the item up by id
 * and ask the session afresh, so a tap obeys the state of the moment and not what was last drawn.
 */
#include "features/sale_screen/presentation/items/action_keys.h"

#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "keelson/errors.h"
#include "keelson/theme/key_colours.h"

ActionKeys::ActionKeys(Session& session, QObject* parent) : QObject(parent), _in(session) {}

void ActionKeys::setLayout(const PosTemplate& layout) {
  _layout = layout;
  refresh();
}

void ActionKeys::refresh() {
  ++_revision;
  emit changed();
}

std::optional<LayoutItem> ActionKeys::itemOf(const QString& itemId) const {
  for (const LayoutItem& item : _layout.items) {
    if (item.id == itemId && item.kind == ItemKind::action && item.action) return item;
  }
  return std::nullopt;
}

// The unnamed number is the revision: it is not read, but a QML binding that passes it is
// evaluated again when it moves.
QVariantMap ActionKeys::key(const QString& itemId, int) const {
  const std::optional<LayoutItem> item = itemOf(itemId);
  if (!item) return {};
  const ActionKeyFace face = actionKeyFace(*item->action, item->label, _in.anyOnHold(), _in.wastage());
  const KeyColours colours = face.held ? heldKeyColours() : buttonColours(*item);
  return {{QStringLiteral("words"), face.words},
          {QStringLiteral("colours"), QVariant::fromValue(colours)},
          {QStringLiteral("held"), face.held},
          {QStringLiteral("enabled"), face.enabled}};
}

void ActionKeys::tap(const QString& itemId) {
  const std::optional<LayoutItem> item = itemOf(itemId);
  if (!item) return;
  if (!actionKeyFace(*item->action, item->label, _in.anyOnHold(), _in.wastage()).enabled) return;
  // The lambda captures nothing and takes the task by value, so the task lives in the coroutine's
  // own frame after tap has returned. Captures would be lost with the lambda.
  auto run = [](QCoro::Task<> task) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("action key"));
    }
  };
  auto running = run(_in.run(*item->action, item->label));
}
