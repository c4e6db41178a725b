/*
 * Creates a QML dialog in the context of the item it opens over, hands it its controller, and
 * shows it in that item's window.
 */
#include "keelson/widgets/dialog_opening.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

#include <stdexcept>
#include <string>

QPointer<QQuickItem> openDialogOver(QQuickItem* over, const QString& path, QObject* controller, const char* what) {
  QQmlEngine* engine = over ? qmlEngine(over) : nullptr;
  if (!engine || !over->window()) {
    // The controller belongs to this function from the call on, so each failure path deletes it
    // before throwing.
    delete controller;
    throw std::logic_error(std::string(what) + " needs a screen to open over");
  }
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/") + path));
  QObject* created = component.createWithInitialProperties(
      {{QStringLiteral("controller"), QVariant::fromValue(controller)}}, qmlContext(over));
  auto* dialog = qobject_cast<QQuickItem*>(created);
  if (!dialog) {
    // Something may have been created that is not a QQuickItem; deleting null is harmless.
    delete created;
    delete controller;
    throw std::runtime_error(component.errorString().toStdString());
  }
  controller->setParent(dialog);
  // The visual parent must be set before open, so that the dialog is already in the window.
  dialog->setParentItem(over->window()->contentItem());
  QMetaObject::invokeMethod(dialog, "open");
  return dialog;
}
