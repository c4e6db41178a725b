// The global error hooks: an exception escaping an event handler is reported
// and the program goes on; the QML engine's errors are reported too.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <stdexcept>

#include "app/crash/error_hooks.h"
#include "keelson/errors.h"

namespace {

class Thrower : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("handler blew up");
    return QObject::event(event);
  }
};

struct Reports {
  QList<std::pair<QString, QString>> seen;  // (where, error text)
  Reports() {
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      seen.append({where, errorText(error)});
    });
  }
  ~Reports() { errorListeners().pop_back(); }
};

}  // namespace

class TestErrorHooks : public QObject {
  Q_OBJECT

 private slots:
  void anExceptionInAnEventHandlerIsReportedAndTheTillGoesOn() {
    Reports reports;
    Thrower thrower;
    QEvent event(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));
    QCOMPARE(reports.seen.size(), 1);
    QCOMPARE(reports.seen.first().first, QString("uncaught"));
    QVERIFY(reports.seen.first().second.contains("handler blew up"));
    // The loop still runs.
    bool ran = false;
    QMetaObject::invokeMethod(
        &thrower, [&] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
  }

  void errorsOfTheUiEngineAreReported() {
    Reports reports;
    QQmlEngine engine;
    reportQmlErrors(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { Component.onCompleted: noSuchFunction() }", QUrl("inline.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY(object);
    QTRY_COMPARE(reports.seen.size(), 1);
    QCOMPARE(reports.seen.first().first, QString("qml"));
    QVERIFY(reports.seen.first().second.contains("noSuchFunction"));
  }
};

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  TestErrorHooks test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_error_hooks.moc"
