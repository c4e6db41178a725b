// Loads a QML component offscreen in a real window, finds its items by
// objectName, presses, clicks and types on them, and saves the window as a PNG
// in the build's test-screens folder for review.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QmlHarness {
 public:
  QmlHarness();
  ~QmlHarness();
  QmlHarness(const QmlHarness&) = delete;
  QmlHarness& operator=(const QmlHarness&) = delete;

  // Creates the component written in `qml` (a whole file's text: imports and
  // one root object) with the given initial properties. An Item is placed in a
  // window of `size`; a Window is shown as it is. False when loading failed;
  // errors() says why.
  bool load(const QByteArray& qml, const QVariantMap& properties = {}, QSize size = QSize(1440, 900));
  [[nodiscard]] QString errors() const { return _errors; }

  [[nodiscard]] QQmlEngine& engine() { return *_engine; }
  [[nodiscard]] QQuickWindow* window() const { return _window; }
  [[nodiscard]] QObject* root() const { return _root; }

  // The first item (depth first) whose objectName is `name`, or nullptr.
  [[nodiscard]] QQuickItem* find(const QString& name) const;
  // Every item whose objectName is `name`.
  [[nodiscard]] QList<QQuickItem*> findAll(const QString& name) const;

  // Mouse operations at the item's centre (or at `offset` inside it).
  void click(QQuickItem* item);
  void click(const QString& name);
  void press(QQuickItem* item);
  void release(QQuickItem* item);
  // Types text as key presses into whatever holds the focus.
  void type(const QString& text);
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  // Lets pending bindings, animations' first frames and deferred calls settle.
  void settle();
  // Runs every running animation (press effects, fades, slides) to its end at
  // once, without waiting for it in real time. Endless ones are left running.
  void finishAnimations();
  // Every animation of the window's items still running, each as its kind,
  // the file that declares it and its target's objectName where it has one;
  // empty when the scene is at rest. Call after finishAnimations(): what is
  // left then runs for ever and has the window drawn at every frame.
  [[nodiscard]] QStringList runningAnimations() const;
  // Whether any animation at all still asks the animation timer for ticks,
  // those of objects outside the window included.
  [[nodiscard]] static bool animating();
  // Saves the window, its animations finished, as test-screens/<name>.png and
  // returns the path.
  QString saveScreen(const QString& name);

 private:
  [[nodiscard]] QPoint centre(QQuickItem* item) const;

  std::unique_ptr<QQmlEngine> _engine;
  QPointer<QQuickWindow> _window;
  bool _ownsWindow = false;
  QPointer<QObject> _root;
  QString _errors;
};

// The folder PNGs go to: the build's test-screens folder.
QString testScreensDir();
