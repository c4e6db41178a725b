// The two global error hooks of the till process: errors of the QML engine
// are printed as before and reported, and an exception escaping an event
// handler is reported as "uncaught" and the process goes on.
#pragma once

#include <QApplication>

class QQmlEngine;

// The phrase under which the UI engine's errors are reported.
inline constexpr char kQmlErrorPhrase[] = "qml";

// Reports every warning of the engine (printed to the console as the engine
// would) under "qml".
void reportQmlErrors(QQmlEngine& engine);

// The till's application object: an exception thrown while an event is
// handled is reported as "uncaught" and the event counts as not handled,
// instead of ending the program.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};
