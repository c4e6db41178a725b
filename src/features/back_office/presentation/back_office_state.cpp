/*
 * Keeps a stack of page items inside one host item and ties each pushed page to the coroutine
 * waiting for it. push makes the item, adds an entry and suspends; pop and dispose take entries
 * off and fire their results, which lets those callers go on. attach has to come first, because
 * pages are made with the host's engine and context. attach, push and pop settle which page shows
 * before they announce the change.
 */
#include "features/back_office/presentation/back_office_state.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

// Set on the host item, so BoNavScope finds the stack from any page in it.
constexpr const char* kStateProperty = "boNavState";

}  // namespace

BackOfficeState::BackOfficeState(QObject* parent) : QObject(parent) {}

BackOfficeState::~BackOfficeState() { dispose(); }

void BackOfficeState::attach(QQuickItem* host, BoRoute home) {
  _host = host;
  // Stored as a plain QObject pointer, the type BoNavScope::of asks the property for.
  host->setProperty(kStateProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  // The counter only goes up, so a key is not used again: after bo-page-2 is popped the next page
  // is bo-page-3, and code holding an old key cannot take a new page for its own.
  const QString key = QStringLiteral("bo-page-%1").arg(++_made);
  QQuickItem* item = make(home, key);
  // The home page gets a result like the others, though nothing here waits for it; as a child of
  // the state it is freed with it.
  _entries << Entry{.route = home, .key = key, .result = new BoEntryResult(this), .item = item};
  showTop();
  emit stackChanged();
}

QQuickItem* BackOfficeState::make(BoRoute& route, const QString& key) {
  QQmlEngine* engine = _host ? qmlEngine(_host) : nullptr;
  if (!engine) {
    // The route's controller is taken over even on failure: both throwing paths delete it, so a
    // caller must not.
    delete route.controller;
    throw std::logic_error("the back office has no screen for its pages");
  }
  QVariantMap properties = route.properties;
  // Inserted after the route's own properties, so these names replace any the route has set
  // itself.
  properties.insert(QStringLiteral("nav"), QVariant::fromValue(this));
  properties.insert(QStringLiteral("pageKey"), key);
  if (route.controller) properties.insert(QStringLiteral("controller"), QVariant::fromValue(route.controller));
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/") + route.path));
  QObject* created = component.createWithInitialProperties(properties, qmlContext(_host));
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    delete created;
    delete route.controller;
    throw std::runtime_error(component.errorString().toStdString());
  }
  // The controller now goes when the page does.
  if (route.controller) route.controller->setParent(item);
  // Two different parents: the first puts the page in the scene, the second makes the host own it.
  item->setParentItem(_host);
  item->setParent(_host);
  item->setObjectName(key);
  item->setSize(_host->size());
  // The page is the context object, so the connection ends with it and the lambda cannot touch a
  // deleted item.
  QObject::connect(_host, &QQuickItem::widthChanged, item, [item, host = _host] { item->setWidth(host->width()); });
  QObject::connect(_host, &QQuickItem::heightChanged, item, [item, host = _host] { item->setHeight(host->height()); });
  return item;
}

QCoro::Task<QVariant> BackOfficeState::push(BoRoute route) {
  const QString key = QStringLiteral("bo-page-%1").arg(++_made);
  QQuickItem* item = make(route, key);
  auto* result = new BoEntryResult(this);
  _entries << Entry{.route = route, .key = key, .result = result, .item = item};
  showTop();
  emit stackChanged();
  // The awaiter's resume is queued on `result`, so only the resumed page
  // lets it go: deleted any earlier (a deferred delete can be run ahead of
  // queued calls), the caller would never go on.
  QPointer<BoEntryResult> held(result);
  const QVariant value = co_await qCoro(result, &BoEntryResult::done);
  // Past the wait nothing of the state is used. held is empty when the state was destroyed
  // meanwhile and took its child with it.
  if (held) held->deleteLater();
  co_return value;
}

void BackOfficeState::pop(const QVariant& result) {
  if (_entries.size() <= 1) {
    emit closeRequested(true);
    return;
  }
  Entry top = _entries.takeLast();
  if (top.item) {
    top.item->setVisible(false);
    // Deleted later, not at once, because pop can be called from the page's own controller, as
    // CustomerEditController::discard does, and that code still has to return.
    top.item->deleteLater();
  }
  showTop();
  emit stackChanged();
  // Only now, with the page gone from the stack, does its caller go on.
  if (top.result) emit top.result->done(result);
}

void BackOfficeState::closeAll() { emit closeRequested(false); }

void BackOfficeState::dispose() {
  QList<Entry> entries;
  // The stack is emptied before any signal goes out, so handlers see no half-removed entries, and
  // a second call, such as the destructor's, finds nothing to do.
  entries.swap(_entries);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->item) {
      it->item->setVisible(false);
      it->item->deleteLater();
    }
    if (it->result) emit it->result->done(QVariant());
  }
}

void BackOfficeState::showTop() {
  for (int i = 0; i < _entries.size(); ++i) {
    QQuickItem* item = _entries.at(i).item;
    if (!item) continue;
    const bool top = i == _entries.size() - 1;
    // A covered page keeps its state but neither shows nor takes input.
    item->setVisible(top);
    item->setEnabled(top);
    if (top) item->forceActiveFocus();
  }
}

QString BackOfficeState::topKey() const { return _entries.isEmpty() ? QString() : _entries.last().key; }

QStringList BackOfficeState::keys() const {
  QStringList keys;
  for (const Entry& entry : _entries) keys << entry.key;
  return keys;
}

QQuickItem* BackOfficeState::pageAt(int index) const {
  return index >= 0 && index < _entries.size() ? _entries.at(index).item.data() : nullptr;
}

BackOfficeState& BoNavScope::of(const QQuickItem* page) {
  // The search starts at the page itself and climbs the visual parents. An item without the
  // property yields a null pointer and is passed over, so the nearest host wins.
  for (const QQuickItem* item = page; item; item = item->parentItem()) {
    if (auto* state = qobject_cast<BackOfficeState*>(item->property(kStateProperty).value<QObject*>())) return *state;
  }
  throw std::logic_error("a back office page outside a back office");
}
