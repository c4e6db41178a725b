/*
 * Lets a test drive the program's windows over a local socket: each line in is a JSON object whose
 * "do" names an action, and each gets one JSON line back with "ok" in it. startTestDriver accepts
 * the connections, serve splits and parses the lines, and run carries out the action, finding
 * items through target or findItem. Clicks and keys are sent to the windows as Qt events, so they
 * take the usual path through the scene, while state is read straight from the items and the
 * session's container.
 */
#include "app/test_driver/test_driver.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <nlohmann/json.hpp>

#include "app/routes/pos_app.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/till_start.h"
#include "app/test_driver/test_disk.h"
#include "features/sync/session/sync_status_notifier.h"

namespace {

using Json = nlohmann::json;

// A missing key and a value that is not a string both read as empty, so {"do": 5} ends as an
// unknown command.
QString textOf(const Json& command, const char* key) {
  const auto found = command.find(key);
  return found != command.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Visible items first: a screen keeps hidden steps with the same names.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& visible, QList<QQuickItem*>& hidden) {
  // Goes depth first, parent before children, and into hidden branches too, so both lists are in
  // tree order.
  if (!item) return;
  if (item->objectName() == name) (item->isVisible() ? visible : hidden) << item;
  for (QQuickItem* child : item->childItems()) collect(child, name, visible, hidden);
}

QQuickItem* findItem(QQuickWindow& window, const QString& name) {
  QList<QQuickItem*> visible;
  QList<QQuickItem*> hidden;
  // Dialogs open in windows of their own or as overlays of the main one.
  for (QWindow* top : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(top)) collect(quick->contentItem(), name, visible, hidden);
  }
  // Reached only when the listed windows hold no match at all, to cover a window that is not among
  // them.
  if (visible.isEmpty() && hidden.isEmpty()) collect(window.contentItem(), name, visible, hidden);
  // A visible match in any window wins over a hidden one found earlier: with a hidden "pay" in the
  // main window and a visible "pay" in a dialog, the dialog's is returned.
  if (!visible.isEmpty()) return visible.first();
  return hidden.isEmpty() ? nullptr : hidden.first();
}

// Presses and releases the left button at the item's centre; an 80 by 40 item is hit at its own
// (40, 20). The events go to the window, not the item, so whatever lies on top at that point
// receives them, as with a real click.
void click(QQuickItem& item) {
  QQuickWindow* window = item.window();
  if (!window) return;
  const QPointF point = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
  const QPointF global = window->mapToGlobal(point.toPoint());
  QMouseEvent press(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  // The last button argument is what is still held after the event: the left button for the press,
  // none for the release.
  QMouseEvent release(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &release);
}

// Sends the text as key presses to the window that has the focus, so an open dialog gets it rather
// than the main window. It does not focus a field itself; the test has to do that first, for
// example with a click.
void type(QQuickWindow& window, const QString& text, bool replace) {
  QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : &window;
  if (replace) {
    // Staff would select what the field holds and type over it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(target, &release);
  }
  for (const QChar character : text) {
    // The character travels in the event's text, which is what text fields insert, so no key code
    // has to be worked out for it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &release);
  }
}

// The first visible item whose `property` reads as `value` (keys of a pad
// carry no names of their own).
QQuickItem* findByProperty(QQuickItem* item, const QByteArray& property, const QString& value) {
  // An item under a hidden parent also counts as not visible, so the whole branch can be skipped.
  // The null check lets a caller pass on a lookup that found nothing.
  if (!item || !item->isVisible()) return nullptr;
  const QVariant found = item->property(property.constData());
  // Compared as text, so a property holding the number 7 matches "7". An item without the property
  // gives an invalid value and is passed over.
  if (found.isValid() && found.toString() == value) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* match = findByProperty(child, property, value)) return match;
  }
  return nullptr;
}

// The values of `property` on every visible item that has it, in tree order.
void collectValues(QQuickItem* item, const QByteArray& property, Json& values) {
  if (!item || !item->isVisible()) return;
  const QVariant found = item->property(property.constData());
  // Empty values are left out, so positions in the list do not line up with the items.
  if (found.isValid() && !found.toString().isEmpty()) values.push_back(found.toString().toStdString());
  for (QQuickItem* child : item->childItems()) collectValues(child, property, values);
}

QQuickItem* findByProperty(const QByteArray& property, const QString& value) {
  for (QWindow* top : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(top);
    if (!quick) continue;
    if (QQuickItem* match = findByProperty(quick->contentItem(), property, value)) return match;
  }
  return nullptr;
}

// The item a command names: by its name, or as the visible item whose
// `property` reads `value` (keys of a pad carry no names of their own),
// looked for inside the item named `within` when one is given, since the
// sale screen's own pad stands behind every dialog with the same keys.
QQuickItem* target(const Json& command, QQuickWindow& window) {
  const QString property = textOf(command, "property");
  // `property` decides the kind of search: once it is given, "name" is ignored.
  if (property.isEmpty()) return findItem(window, textOf(command, "name"));
  const QString within = textOf(command, "within");
  if (within.isEmpty()) return findByProperty(property.toUtf8(), textOf(command, "value"));
  // If `within` names no item, the search starts from null and finds nothing, rather than falling
  // back to every window.
  return findByProperty(findItem(window, within), property.toUtf8(), textOf(command, "value"));
}

Json describe(QQuickItem* item) {
  if (!item) return Json{{"found", false}};
  // The position is the top left corner in the coordinates of the item's own window, not of the
  // screen.
  const QPointF at = item->mapToScene(QPointF(0, 0));
  Json answer{
      {"found", true}, {"visible", item->isVisible()}, {"enabled", item->isEnabled()}, {"x", at.x()}, {"y", at.y()}};
  const QVariant text = item->property("text");
  if (text.isValid()) answer["text"] = text.toString().toStdString();
  return answer;
}

// Carries out one command and returns its answer. `start` may be null in a process without a till;
// only the three actions that read its state are refused then, and the rest work on the windows
// alone.
Json run(const Json& command, QQuickWindow& window, TillStart* start) {
  const QString action = textOf(command, "do");
  const QString name = textOf(command, "name");
  if ((action == QLatin1String("route") || action == QLatin1String("sync") || action == QLatin1String("sale")) &&
      !start) {
    return Json{{"ok", false}, {"error", "this process runs no till"}};
  }
  if (action == QLatin1String("route")) {
    return Json{{"ok", true},
                {"running", start->running()},
                {"failed", start->failed()},
                {"route", start->app() ? start->app()->location().toStdString() : std::string()}};
  }
  if (action == QLatin1String("sync")) {
    // The container exists shortly before the phase turns to running, so both are asked for.
    // Between sessions the answer is still ok with live false, which lets a test poll through a
    // restart.
    ProviderContainer* container = start->running() ? start->container() : nullptr;
    if (!container) return Json{{"ok", true}, {"live", false}};
    const SyncStatus status = container->read(syncStatusProvider)->status();
    return Json{{"ok", true}, {"live", status.live}, {"unsent", status.unsent}, {"rejected", status.rejected}};
  }
  if (action == QLatin1String("sale")) {
    // Whether the sale screen takes the next scan: a sale still being saved
    // refuses it.
    ProviderContainer* container = start->running() ? start->container() : nullptr;
    if (!container) return Json{{"ok", true}, {"running", false}};
    const std::shared_ptr<BasketNotifier> basket = container->read(basketProvider);
    return Json{{"ok", true}, {"running", true}, {"busy", basket->busy()}, {"empty", basket->empty()}};
  }
  if (action == QLatin1String("find")) {
    Json answer = describe(target(command, window));
    // An item that is not there still gives ok true, with found false: the command itself worked,
    // and a test can repeat it until the item appears.
    answer["ok"] = true;
    return answer;
  }
  if (action == QLatin1String("click")) {
    QQuickItem* item = target(command, window);
    // A search by name can return a hidden item, so visibility is checked again before clicking.
    if (!item || !item->isVisible()) return Json{{"ok", false}, {"error", "nothing visible to click"}};
    click(*item);
    return Json{{"ok", true}};
  }
  if (action == QLatin1String("type")) {
    const auto replace = command.find("replace");
    // Only a JSON true replaces; "true" as a string or 1 adds to what the field holds.
    type(window, textOf(command, "text"), replace != command.end() && replace->is_boolean() && replace->get<bool>());
    return Json{{"ok", true}};
  }
  if (action == QLatin1String("values")) {
    Json values = Json::array();
    const QByteArray property = textOf(command, "property").toUtf8();
    for (QWindow* top : QGuiApplication::topLevelWindows()) {
      if (auto* quick = qobject_cast<QQuickWindow*>(top)) collectValues(quick->contentItem(), property, values);
    }
    return Json{{"ok", true}, {"values", values}};
  }
  if (action == QLatin1String("screenshot")) {
    // The window as staff see it, saved where the test says.
    const bool saved = window.grabWindow().save(textOf(command, "file"));
    // False when the image could not be written; the format follows from the file name's
    // extension.
    return Json{{"ok", saved}};
  }
  if (action == QLatin1String("enter")) {
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : &window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(target, &release);
    return Json{{"ok", true}};
  }
  if (action == QLatin1String("property")) {
    // Here "property" is what to read, not what to search by, so the item is looked up by name
    // alone and may be hidden. One that lacks the property answers ok with an empty value.
    QQuickItem* item = findItem(window, name);
    if (!item) return Json{{"ok", false}, {"error", "no such item"}};
    const QVariant value = item->property(textOf(command, "property").toUtf8().constData());
    return Json{{"ok", true}, {"value", value.toString().toStdString()}};
  }
  if (action == QLatin1String("disk")) {
    const auto isFull = command.find("full");
    // Nothing is changed unless a real boolean is given, so a misspelt command cannot silently
    // free or fill the disk.
    if (isFull == command.end() || !isFull->is_boolean()) return Json{{"ok", false}, {"error", "full: true or false"}};
    if (!setTestDiskFull(isFull->get<bool>())) return Json{{"ok", false}, {"error", "no test disk"}};
    return Json{{"ok", true}};
  }
  return Json{{"ok", false}, {"error", "unknown command"}};
}

// The window is held through a QPointer, which turns null when it is destroyed. `start` is a plain
// pointer and has to outlive the connection.
void serve(QLocalSocket* socket, QPointer<QQuickWindow> window, TillStart* start) {
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, window, start] {
    // One readyRead can bring several commands, and all complete lines are answered in order; a
    // partial line stays buffered until the rest arrives.
    while (socket->canReadLine()) {
      const QByteArray line = socket->readLine().trimmed();
      Json answer;
      // With exceptions off, bad JSON gives a discarded value, so the sender gets an error answer
      // and the connection stays open.
      const Json command = Json::parse(line.constData(), nullptr, false);
      if (!window) {
        answer = Json{{"ok", false}, {"error", "the window is gone"}};
      } else if (command.is_discarded() || !command.is_object()) {
        answer = Json{{"ok", false}, {"error", "not a JSON object"}};
      } else {
        answer = run(command, *window, start);
      }
      // dump() escapes line breaks inside strings, so an answer is one line however many its
      // values hold.
      socket->write(QByteArray::fromStdString(answer.dump()) + '\n');
      socket->flush();
    }
  });
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

void startTestDriver(const QString& name, QQuickWindow& window, TillStart* start) {
  // The window owns the server and the server owns its sockets, so they all go with the window.
  auto* server = new QLocalServer(&window);
  // A name left by a run that ended abruptly would make listen fail.
  QLocalServer::removeServer(name);
  // Failing to listen is only logged: the program goes on without a driver.
  if (!server->listen(name)) {
    qWarning("test driver: cannot listen on %s: %s", qPrintable(name), qPrintable(server->errorString()));
    return;
  }
  QPointer<QQuickWindow> guarded(&window);
  QObject::connect(server, &QLocalServer::newConnection, server, [server, guarded, start] {
    while (QLocalSocket* socket = server->nextPendingConnection()) serve(socket, guarded, start);
  });
}
