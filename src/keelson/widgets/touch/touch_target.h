// One text box as the on-screen keyboard sees it: its text and caret, and the
// settings that decide which pad opens and what its keys may do. A box makes
// one target and keeps it in step with its own settings.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "keelson/platform/clock.h"
#include "keelson/widgets/pad_key.h"

// A box's text with its selection; a negative start or end means no selection.
struct TouchValue {
  QString text;
  int start = -1;
  int end = -1;

  bool operator==(const TouchValue&) const = default;
};

// Turns (value before the edit, proposed value) into the value kept.
using TouchFormatter = std::function<TouchValue(const TouchValue& before, const TouchValue& proposed)>;

class TouchTarget : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The text box typed into; without one the target keeps its own text.
  Q_PROPERTY(QQuickItem* editor READ editor WRITE setEditor NOTIFY settingsChanged)
  Q_PROPERTY(bool numeric MEMBER numeric NOTIFY settingsChanged)
  Q_PROPERTY(bool digitsOnly MEMBER digitsOnly NOTIFY settingsChanged)
  Q_PROPERTY(bool capitalise MEMBER capitalise NOTIFY settingsChanged)
  Q_PROPERTY(bool upper MEMBER upper NOTIFY settingsChanged)
  Q_PROPERTY(QString enterLabel MEMBER enterLabel NOTIFY settingsChanged)
  Q_PROPERTY(QString leftKey MEMBER leftKey NOTIFY settingsChanged)
  // A padKey value, or null for none.
  Q_PROPERTY(QVariant tall READ tallValue WRITE setTallValue NOTIFY tallChanged)
  Q_PROPERTY(bool hasTall READ hasTall NOTIFY tallChanged)
  // Called with no arguments when the enabled tall key is pressed.
  Q_PROPERTY(QJSValue tallAction READ tallActionValue WRITE setTallAction NOTIFY settingsChanged)
  // Functions (before, proposed) -> kept, each value a {text, start, end} map.
  Q_PROPERTY(QJSValue formatters READ formattersValue WRITE setFormatters NOTIFY settingsChanged)
  // 0 or less for no limit.
  Q_PROPERTY(int maxLength MEMBER maxLength NOTIFY settingsChanged)
  Q_PROPERTY(QString text READ text NOTIFY textChanged)
  // The box hides what is typed (a PIN or password).
  Q_PROPERTY(bool secret READ secret NOTIFY settingsChanged)

 public:
  explicit TouchTarget(QObject* parent = nullptr);

  bool numeric = false;
  bool digitsOnly = false;
  bool capitalise = false;
  bool upper = false;
  QString enterLabel = QStringLiteral("Done");
  QString leftKey;
  QJSValue tallAction;
  QJSValue formatters;
  int maxLength = 0;
  // Formatters set from C++, applied before the QML ones.
  std::vector<TouchFormatter> nativeFormatters;

  [[nodiscard]] QJSValue tallActionValue() const { return tallAction; }
  void setTallAction(const QJSValue& action) {
    tallAction = action;
    emit settingsChanged();
  }
  [[nodiscard]] QJSValue formattersValue() const { return formatters; }
  void setFormatters(const QJSValue& list) {
    formatters = list;
    emit settingsChanged();
  }
  [[nodiscard]] QQuickItem* editor() const { return _editor; }
  void setEditor(QQuickItem* editor);
  [[nodiscard]] const std::optional<PadKey>& tall() const { return _tall; }
  void setTall(std::optional<PadKey> tall);
  [[nodiscard]] QVariant tallValue() const { return _tall ? QVariant::fromValue(*_tall) : QVariant(); }
  void setTallValue(const QVariant& key);
  [[nodiscard]] bool hasTall() const { return _tall.has_value(); }
  [[nodiscard]] bool secret() const;

  [[nodiscard]] TouchValue value() const;
  void setValue(const TouchValue& value);
  [[nodiscard]] QString text() const { return value().text; }
  // Runs the formatters over an edit.
  [[nodiscard]] TouchValue format(const TouchValue& before, const TouchValue& proposed) const;

  // Asks for the box to be brought into view once the keyboard has settled;
  // a new request replaces a pending one.
  Q_INVOKABLE void revealSoon();
  Q_INVOKABLE void cancelReveal();

 signals:
  void settingsChanged();
  void tallChanged();
  void textChanged();
  // The text after every keyboard edit.
  void edited(const QString& text);
  // The text when the enter key is pressed.
  void submitted(const QString& text);
  // The pending reveal is due.
  void revealDue();

 private:
  QPointer<QQuickItem> _editor;
  TouchValue _own;
  std::optional<PadKey> _tall;
  SeamTimer _reveal;
};
