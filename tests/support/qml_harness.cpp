#include "support/qml_harness.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QAnimationDriver>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QtQml/qqml.h>
#include <QTest>
#include <QTimerEvent>

#include "keelson/theme/pos_fonts.h"
#include "support/test_paths.h"

// Every layer's QML module, as the till links them.
Q_IMPORT_QML_PLUGIN(VantrelPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_CustomerDisplayPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_HardwarePlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_PaymentPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_ProductCheckPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_ReceiptPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_SaleOpsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_SaleScreenPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_ShiftPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_StaffLoginPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_SupportPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_SyncPlugin)
Q_IMPORT_QML_PLUGIN(Vantrel_AppPlugin)

QString testScreensDir() {
  QString dir = qEnvironmentVariable("TILL_TEST_SCREENS");
  if (dir.isEmpty()) dir = QDir(testBuildDir()).filePath(QStringLiteral("test-screens"));
  QDir().mkpath(dir);
  return dir;
}

namespace {
// Ticks animations from the real clock as the stock driver does, and can
// also jump them ahead, so a test never sleeps to see them end.
class HarnessAnimationDriver final : public QAnimationDriver {
 public:
  // Moves animation time on by `span` at once.
  void skip(std::chrono::milliseconds span) {
    _skipped += span.count();
    advance();
  }
  qint64 elapsed() const override { return _clock.isValid() ? _clock.elapsed() + _skipped : 0; }

 protected:
  void start() override {
    // Time counts from each start: the animation system adds its own offset.
    _clock.start();
    _skipped = 0;
    _tick.start(16, this);
    QAnimationDriver::start();
  }
  void stop() override {
    _tick.stop();
    QAnimationDriver::stop();
  }
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == _tick.timerId())
      advance();
    else
      QAnimationDriver::timerEvent(event);
  }

 private:
  QElapsedTimer _clock;
  qint64 _skipped = 0;
  QBasicTimer _tick;
};

// Installed once the first window shows, after the scene graph has set up
// whatever driver it brings, so this one is the one in use.
HarnessAnimationDriver& animationDriver() {
  static HarnessAnimationDriver* driver = [] {
    auto* made = new HarnessAnimationDriver;
    made->install();
    return made;
  }();
  return *driver;
}
}  // namespace

QmlHarness::QmlHarness() : _engine(std::make_unique<QQmlEngine>()) {
  // Screens render in the till's own faces, as they do in the till.
  useBundledFonts();
  _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QmlHarness::~QmlHarness() {
  delete _root.data();
  if (_ownsWindow) delete _window.data();
}

bool QmlHarness::load(const QByteArray& qml, const QVariantMap& properties, QSize size) {
  QQmlComponent component(_engine.get());
  component.setData(qml, QUrl(QStringLiteral("qrc:/harness/Harness.qml")));
  if (component.isError()) {
    _errors = component.errorString();
    return false;
  }
  QObject* object = component.createWithInitialProperties(properties);
  if (!object) {
    _errors = component.errorString();
    return false;
  }
  _root = object;
  if (auto* window = qobject_cast<QQuickWindow*>(object)) {
    _window = window;
  } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
    _window = new QQuickWindow;
    _ownsWindow = true;
    _window->resize(size);
    item->setParentItem(_window->contentItem());
  } else {
    _errors = QStringLiteral("the root object is neither an Item nor a Window");
    return false;
  }
  _window->show();
  if (!QTest::qWaitForWindowExposed(_window.data())) {
    _errors = QStringLiteral("the window was never exposed");
    return false;
  }
  animationDriver();
  settle();
  return true;
}

namespace {
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found, bool firstOnly) {
  if (!item || (firstOnly && !found.isEmpty())) return;
  if (item->objectName() == name) found.append(item);
  const auto children = item->childItems();
  for (QQuickItem* child : children) collect(child, name, found, firstOnly);
}
}  // namespace

QQuickItem* QmlHarness::find(const QString& name) const {
  QList<QQuickItem*> found;
  if (_window) collect(_window->contentItem(), name, found, true);
  return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem*> QmlHarness::findAll(const QString& name) const {
  QList<QQuickItem*> found;
  if (_window) collect(_window->contentItem(), name, found, false);
  return found;
}

QPoint QmlHarness::centre(QQuickItem* item) const {
  // Rows and columns place their children when the window next polishes, on
  // a timer; a touch aimed before that could see the scene move between its
  // press and its release and land on nothing.
  if (QQuickTest::qIsPolishScheduled(_window.data())) QQuickTest::qWaitForPolish(_window.data());
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void QmlHarness::click(QQuickItem* item) {
  Q_ASSERT(item);
  QTest::mouseClick(_window.data(), Qt::LeftButton, Qt::NoModifier, centre(item));
  settle();
}

void QmlHarness::click(const QString& name) {
  QQuickItem* item = find(name);
  QVERIFY2(item, qPrintable(QStringLiteral("no item named ") + name));
  click(item);
}

void QmlHarness::press(QQuickItem* item) {
  QTest::mousePress(_window.data(), Qt::LeftButton, Qt::NoModifier, centre(item));
  settle();
}

void QmlHarness::release(QQuickItem* item) {
  QTest::mouseRelease(_window.data(), Qt::LeftButton, Qt::NoModifier, centre(item));
  settle();
}

void QmlHarness::type(const QString& text) {
  for (const QChar character : text) {
    QTest::sendKeyEvent(QTest::Press, _window.data(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, _window.data(), Qt::Key_unknown, QString(character), Qt::NoModifier);
  }
  settle();
}

void QmlHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(_window.data(), key, modifiers);
  settle();
}

void QmlHarness::settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void QmlHarness::finishAnimations() {
  HarnessAnimationDriver& driver = animationDriver();
  // An animation that ends may start another (a transition's next step); an
  // endless one keeps the driver running, so the rounds are bounded.
  settle();
  for (int round = 0; round < 8 && driver.isRunning(); ++round) {
    driver.skip(std::chrono::seconds(10));
    settle();
  }
}

namespace {
// The animations among `object`'s own children and theirs, an item's child
// items included, so delegates and loaded items are reached too.
void collectRunning(QObject* object, QStringList& found) {
  if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()) {
    const QQmlContext* context = qmlContext(object);
    const QString file = context ? context->baseUrl().fileName() : QStringLiteral("?");
    const auto* target = qobject_cast<QQuickItem*>(object->parent());
    QString what = QString::fromLatin1(object->metaObject()->className()) + QStringLiteral(" in ") + file;
    if (target && !target->objectName().isEmpty()) what += QStringLiteral(" on ") + target->objectName();
    if (target && !target->isVisible()) what += QStringLiteral(" (hidden)");
    found << what;
  }
  const auto children = object->children();
  for (QObject* child : children)
    if (!qobject_cast<QQuickItem*>(child)) collectRunning(child, found);
  if (auto* item = qobject_cast<QQuickItem*>(object)) {
    const auto items = item->childItems();
    for (QQuickItem* child : items) collectRunning(child, found);
  }
}
}  // namespace

QStringList QmlHarness::runningAnimations() const {
  QStringList found;
  if (_window) collectRunning(_window->contentItem(), found);
  return found;
}

bool QmlHarness::animating() { return animationDriver().isRunning(); }

QString QmlHarness::saveScreen(const QString& name) {
  const QString path = testScreensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  finishAnimations();
  const QImage image = _window->grabWindow();
  image.save(path);
  return path;
}
