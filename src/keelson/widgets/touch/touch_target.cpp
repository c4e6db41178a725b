/*
 * Reads and writes a box's text and selection through its editor's properties, or in a value of
 * its own when there is no editor. An edit proposed by the keyboard runs through C++ formatters
 * and then QML ones, crossing into JavaScript objects and back, and the caller writes the result.
 * Changes to the editor's text are passed on as the target's own signal, so listeners need not
 * know which store is in use.
 */
#include "keelson/widgets/touch/touch_target.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantMap>

namespace {
QJSValue toJs(QJSEngine* engine, const TouchValue& value) {
  QJSValue object = engine->newObject();
  object.setProperty(QStringLiteral("text"), value.text);
  object.setProperty(QStringLiteral("start"), value.start);
  object.setProperty(QStringLiteral("end"), value.end);
  return object;
}

// A plain string puts the caret at its end. In an object, a missing start means the end of the
// text and a missing end means the start, so {text: "12.50"} gives 5 to 5. Anything else, such as
// a function that returns nothing, keeps the fallback.
TouchValue fromJs(const QJSValue& object, const TouchValue& fallback) {
  if (object.isString()) {
    const QString text = object.toString();
    return {text, static_cast<int>(text.size()), static_cast<int>(text.size())};
  }
  if (!object.isObject()) return fallback;
  TouchValue value;
  value.text = object.property(QStringLiteral("text")).toString();
  const QJSValue start = object.property(QStringLiteral("start"));
  const QJSValue end = object.property(QStringLiteral("end"));
  value.start = start.isNumber() ? start.toInt() : static_cast<int>(value.text.size());
  value.end = end.isNumber() ? end.toInt() : value.start;
  return value;
}
}  // namespace

TouchTarget::TouchTarget(QObject* parent) : QObject(parent) {
  // Single shot, 350 ms after the last request, since starting it again restarts the wait.
  _reveal.setSingleShot(true);
  _reveal.setInterval(Millis{350});
  connect(&_reveal, &SeamTimer::timeout, this, &TouchTarget::revealDue);
}

void TouchTarget::setEditor(QQuickItem* editor) {
  if (_editor == editor) return;
  // Without this, the former editor would still report its text changes as this target's.
  if (_editor) disconnect(_editor, nullptr, this, nullptr);
  _editor = editor;
  // Connected by name because QQuickItem declares no textChanged; the editor's actual type has to.
  if (_editor) connect(_editor, SIGNAL(textChanged()), this, SIGNAL(textChanged()));
  emit settingsChanged();
  emit textChanged();
}

void TouchTarget::setTall(std::optional<PadKey> tall) {
  const bool same = _tall.has_value() == tall.has_value() && (!_tall || _tall->looksLike(tall));
  // The new key is stored even when it looks the same, so its callback takes effect, but only a
  // visible difference makes the pad redraw.
  _tall = std::move(tall);
  if (!same) emit tallChanged();
}

void TouchTarget::setTallValue(const QVariant& key) {
  // A value of any other type, null included, removes the key.
  if (key.metaType() == QMetaType::fromType<PadKey>())
    setTall(key.value<PadKey>());
  else
    setTall(std::nullopt);
}

bool TouchTarget::secret() const {
  if (!_editor) return false;
  const QVariant echo = _editor->property("echoMode");
  return echo.isValid() && echo.toInt() != 0;  // anything but TextInput.Normal
}

TouchValue TouchTarget::value() const {
  if (!_editor) return _own;
  return {_editor->property("text").toString(), _editor->property("selectionStart").toInt(),
          _editor->property("selectionEnd").toInt()};
}

void TouchTarget::setValue(const TouchValue& value) {
  if (!_editor) {
    const bool changed = _own.text != value.text;
    _own = value;
    // With an editor this signal comes from the editor's own textChanged instead.
    if (changed) emit textChanged();
    return;
  }
  // The text goes in first, as the selection has to fit the new text. A negative end means the end
  // of the text, and a negative start means no selection: "12.50" with -1 and -1 puts the caret at
  // 5.
  _editor->setProperty("text", value.text);
  const int caret = std::clamp(value.end < 0 ? static_cast<int>(value.text.size()) : value.end, 0,
                               static_cast<int>(value.text.size()));
  QMetaObject::invokeMethod(_editor, "select", Q_ARG(int, value.start < 0 ? caret : value.start), Q_ARG(int, caret));
}

TouchValue TouchTarget::format(const TouchValue& before, const TouchValue& proposed) const {
  TouchValue value = proposed;
  // Each formatter gets the untouched value before the edit and the result of the one ahead of it,
  // so their order matters.
  for (const TouchFormatter& formatter : nativeFormatters) value = formatter(before, value);
  if (formatters.isUndefined() || formatters.isNull()) return value;
  QJSEngine* engine = qjsEngine(this);
  // A target created from C++ may have no engine, so the editor's is tried; with neither, only the
  // C++ formatters apply.
  if (!engine && _editor) engine = qjsEngine(_editor);
  if (!engine) return value;
  QList<QJSValue> list;
  if (formatters.isCallable()) {
    list.append(formatters);
  } else if (formatters.isArray()) {
    const int count = formatters.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i) list.append(formatters.property(i));
  }
  for (QJSValue formatter : list) {
    if (!formatter.isCallable()) continue;
    const QJSValue result = formatter.call({toJs(engine, before), toJs(engine, value)});
    // A formatter that fails keeps the text as it was.
    value = result.isError() ? before : fromJs(result, value);
  }
  return value;
}

void TouchTarget::revealSoon() { _reveal.start(); }

void TouchTarget::cancelReveal() { _reveal.stop(); }
