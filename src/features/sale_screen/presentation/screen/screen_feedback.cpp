/*
 * Starts coroutines nobody awaits and puts the focused control into words for reports.
 */
#include "features/sale_screen/presentation/screen/screen_feedback.h"

#include <QGuiApplication>

#include <utility>

#include "keelson/errors.h"

void runBesideScreen(QObject* owner, QCoro::Task<> task, const QString& phrase) {
  QCoro::connect(reportingFailures(std::move(task), phrase), owner, [] {});
}

QString focusDescription() {
  QObject* focused = QGuiApplication::focusObject();
  if (!focused) return QStringLiteral("nothing");
  // The two object names must match those set on the boxes, or the control's class name is
  // reported instead.
  if (focused->objectName() == QLatin1String("search-field")) return QStringLiteral("product box");
  if (focused->objectName() == QLatin1String("customer-search-field")) return QStringLiteral("customer box");
  return QString::fromLatin1(focused->metaObject()->className());
}
