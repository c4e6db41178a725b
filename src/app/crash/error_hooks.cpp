// Reporting the UI engine's errors and exceptions that escape event handlers.
#include "app/crash/error_hooks.h"

#include <QQmlEngine>
#include <QQmlError>

#include "keelson/errors.h"

void reportQmlErrors(QQmlEngine& engine) {
  // Taking the warnings over means printing them ourselves.
  engine.setOutputWarningsToStandardError(false);
  QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
    for (const QQmlError& warning : warnings) {
      const QString text = warning.toString();
      qWarning().noquote() << text;
      reportError(text, std::nullopt, QString::fromLatin1(kQmlErrorPhrase));
    }
  });
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("uncaught"));
  }
  return false;
}
