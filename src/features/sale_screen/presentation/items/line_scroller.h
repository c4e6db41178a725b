// Keeps the selected basket line in view as the selection moves, with a few
// of the next lines shown ahead while the cashier steps through them one at a
// time. One scroller serves one list; the list does the scrolling.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include "features/sale_screen/domain/items/line_scroll.h"

class LineScroller : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using QObject::QObject;

  // The position of the line to bring fully into view when `id` is
  // selected, or -1 when it is not listed.
  Q_INVOKABLE int show(const QString& id, const QStringList& ids, double rowHeight, double viewHeight);

 private:
  LineStepTracker _steps;
};
