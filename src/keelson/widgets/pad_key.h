// The number pad of the on-screen keyboard for number boxes that carry their
// own action key (the "tall" key: "Next", "Save", "Apply"): the key's value,
// and where each key of the four-by-four pad stands and how it looks.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The colour family of an enabled tall key.
enum class PadKeyTone { go, save, next };

[[nodiscard]] QString toString(PadKeyTone tone);
[[nodiscard]] std::optional<PadKeyTone> padKeyToneFromString(const QString& text);

// The tall key a dialog gives its number box. Without an action it acts as
// the box's enter key.
class PadKey {
  Q_GADGET
  QML_VALUE_TYPE(padKey)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString tone READ toneName)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(bool withDone MEMBER withDone)
 public:
  QString label;
  PadKeyTone tone = PadKeyTone::go;
  bool enabled = true;
  bool withDone = false;
  std::function<void()> onPressed;

  [[nodiscard]] QString toneName() const { return toString(tone); }
  // Same words, tone and flags; the action is not compared, so a box that is
  // rebuilt with a fresh action for the same key does not redraw the pad.
  [[nodiscard]] bool looksLike(const std::optional<PadKey>& other) const;
};

// How a key of the pad acts: when the finger goes down, when it lifts, or never.
enum class PadKeyActs { onTouch, onTap, never };

struct ActionPadKey {
  QString id;     // "pad-7", "pad-tall", ...
  QString face;   // words on the key; empty for the backspace icon
  QString types;  // what onType gets, for digit and extra keys
  QRectF rect;
  QColor fill;
  QColor ink;
  bool raised = true;
  PadKeyActs acts = PadKeyActs::onTouch;
  int textSize = 20;
  int textWeight = 500;

  bool operator==(const ActionPadKey&) const = default;
};

inline constexpr double kActionPadHeight = 248;

// Every key of the pad at this width, with the given tall key and optional
// extra key right of "0".
[[nodiscard]] QList<ActionPadKey> actionPadKeys(double width, const PadKey& tall,
                                                const std::optional<QString>& extraKey);

// The pad's keys for QML: a list of maps with the fields above.
class PosActionPadLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QVariantList keys(double width, const PadKey& tall, const QString& extraKey) const;
  Q_INVOKABLE PadKey padKey(const QString& label, const QString& tone, bool enabled, bool withDone) const;
  Q_INVOKABLE bool looksAlike(const PadKey& a, const PadKey& b) const { return a.looksLike(b); }
};
