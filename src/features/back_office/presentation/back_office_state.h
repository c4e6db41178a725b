// The back office's stack of pages. Every page stays alive while pages above
// cover it, so it shows unchanged when they are popped; only the top page is
// shown and takes input. The home page is the bottom entry and is never
// popped: popping it closes the whole back office.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <QQuickItem>

// How to make a page: its QML file under the import root
// ("Vantrel/BackOffice/…/X.qml"), the controller it binds to (the page then
// owns it; none for a page without one) and further initial properties.
struct BoRoute {
  QString path{};
  QObject* controller = nullptr;
  QVariantMap properties{};
};

// The completer of one entry's result; it fires once, when the entry has left
// the stack or the back office has closed.
class BoEntryResult : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  void done(const QVariant& result);
};

class BackOfficeState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the back office")
  Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
  Q_PROPERTY(QString topKey READ topKey NOTIFY stackChanged)

 public:
  explicit BackOfficeState(QObject* parent = nullptr);
  ~BackOfficeState() override;

  // The item the pages fill, and the home page made in it at once.
  void attach(QQuickItem* host, BoRoute home);

  // Adds a page on top and shows it; completes with what `pop` is given for
  // it (none when given nothing, or when the back office closes first).
  // Throws when the page cannot be made, leaving the stack as it was.
  QCoro::Task<QVariant> push(BoRoute route);
  // Takes the top page off and shows the one below, then completes the
  // removed page's result; with only the home page left, asks to close the
  // back office with true.
  Q_INVOKABLE void pop(const QVariant& result = QVariant());
  // Asks to close the whole back office with false ("Close" on any page).
  Q_INVOKABLE void closeAll();
  // Disposes every page; their results complete with none.
  void dispose();

  [[nodiscard]] int depth() const { return static_cast<int>(_entries.size()); }
  // The key of the top page.
  [[nodiscard]] QString topKey() const;
  [[nodiscard]] QStringList keys() const;
  [[nodiscard]] QQuickItem* pageAt(int index) const;

 signals:
  void stackChanged();
  void closeRequested(bool menuAgain);

 private:
  struct Entry {
    BoRoute route{};
    QString key{};
    QPointer<BoEntryResult> result{};
    QPointer<QQuickItem> item{};
  };
  QQuickItem* make(BoRoute& route, const QString& key);
  void showTop();

  QPointer<QQuickItem> _host;
  QList<Entry> _entries;
  int _made = 0;
};

// The back office's stack for a page inside it: the nearest enclosing host's
// state. A page outside a back office is a programming error (logic_error).
class BoNavScope {
 public:
  [[nodiscard]] static BackOfficeState& of(const QQuickItem* page);
};
