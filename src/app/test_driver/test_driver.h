// A remote hand for the end-to-end tests, built only into builds made with
// the tests: a test that starts the real till process drives its screens
// through a local socket, one JSON command a line, as staff would with the
// touch screen. Never part of a shop's build.
#pragma once

#include <QString>

class QQuickWindow;
class TillStart;

// Listens on the local socket `name`; the window and the start outlive it.
// The customer display runs no till: it passes no start, and the commands
// about the till answer so.
void startTestDriver(const QString& name, QQuickWindow& window, TillStart* start);
