/*
 * Builds the approved window from QML, lays it over the caller's window and starts the timer that
 * closes it. One static pointer holds the window on show, which is how a new one finds and removes
 * the old. onClosed runs at once when nothing can be shown, otherwise from the timer.
 */
#include "features/payment/presentation/card_approved.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <utility>

#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

// A QPointer turns null by itself when its item is destroyed, so cardApprovedShowing() never
// returns a deleted window.
QPointer<QQuickItem>& showing() {
  static QPointer<QQuickItem> item;
  return item;
}

}  // namespace

QQuickItem* cardApprovedShowing() { return showing().data(); }

void showCardApproved(QQuickItem* over, qint64 pence, const QString& title, const std::optional<QString>& cardWords,
                      std::function<void()> onClosed) {
  QQmlEngine* engine = over ? qmlEngine(over) : nullptr;
  if (!engine || !over->window() || !over->window()->isVisible()) {
    if (onClosed) onClosed();
    return;
  }
  if (QQuickItem* old = std::exchange(showing(), nullptr)) delete old;
  QQmlComponent component(engine,
                          QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/Payment/presentation/CardApprovedWindow.qml")));
  QObject* created =
      component.createWithInitialProperties({{QStringLiteral("title"), title},
                                             {QStringLiteral("amountText"), formatPence(pence)},
                                             {QStringLiteral("cardWords"), cardWords.value_or(QString())}},
                                            qmlContext(over));
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    // Covers both failures: created is null when the QML didn't load, and deleting null does
    // nothing.
    delete created;
    reportError(component.errorString(), std::nullopt, QStringLiteral("card approved window"));
    if (onClosed) onClosed();
    return;
  }
  item->setParentItem(over->window()->contentItem());
  showing() = item;
  auto* timer = new SeamTimer(item);
  timer->setSingleShot(true);
  // item is also the connection's context, so deleting it early, as a newer window does, drops
  // this handler and the onClosed it holds.
  QObject::connect(timer, &SeamTimer::timeout, item, [item, onClosed = std::move(onClosed)] {
    if (showing() == item) showing() = nullptr;
    QMetaObject::invokeMethod(item, "close");
    item->deleteLater();
    if (onClosed) onClosed();
  });
  timer->start(kCardApprovedShowsFor);
  QMetaObject::invokeMethod(item, "open");
}
