// The reason pickers: staff tap one of the shop's reasons, or type one when
// the shop has none of that kind. Used for a drawer opened without a sale and
// for a till opened without a float.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/presentation/reason_lists.h"
#include "keelson/platform/clock.h"

class QQuickItem;

// A chosen reason gives its id and name; a typed reason no id and the text.
struct ReasonAnswer {
  std::optional<QString> id{};
  QString name{};

  bool operator==(const ReasonAnswer&) const = default;
};

// What a picker is for: its title, key prefix and action button.
struct ReasonPickerUse {
  QString title;
  QString keyPrefix;
  QString actionLabel;
  QString actionKey;
  QString actionIcon;

  [[nodiscard]] static ReasonPickerUse noSale();
  [[nodiscard]] static ReasonPickerUse noFloat();
};

class ReasonPicker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that asks")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
  Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
  Q_PROPERTY(QString actionKey READ actionKey CONSTANT)
  Q_PROPERTY(QString actionIcon READ actionIcon CONSTANT)
  Q_PROPERTY(QString typedKey READ typedKey CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY faceChanged)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY faceChanged)
  Q_PROPERTY(QVariant chosen READ chosen NOTIFY chosenChanged)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY typedChanged)
  Q_PROPERTY(int typedLimit READ typedLimit CONSTANT)

 public:
  // Waiting for the shop's reasons, the reasons as chips, or a box to type one
  // in when the shop has none of the kind.
  enum class Face { Loading, Chips, Typed };
  Q_ENUM(Face)

  // The pause after a chip is tapped, so the chosen chip shows before the picker closes.
  static constexpr Millis kCloseAfterChoice{150};

  ReasonPicker(ReasonPickerUse use, ReasonList* list, QObject* parent = nullptr);
  ~ReasonPicker() override;

  [[nodiscard]] QString title() const { return _use.title; }
  [[nodiscard]] QString keyPrefix() const { return _use.keyPrefix; }
  [[nodiscard]] QString actionLabel() const { return _use.actionLabel; }
  [[nodiscard]] QString actionKey() const { return _use.actionKey; }
  [[nodiscard]] QString actionIcon() const { return _use.actionIcon; }
  [[nodiscard]] QString typedKey() const { return _use.keyPrefix + QStringLiteral("-reason-typed"); }
  [[nodiscard]] Face face() const;
  [[nodiscard]] QVariantList chips() const;
  [[nodiscard]] QVariant chosen() const { return _chosen ? QVariant(_chosen->id.value_or(QString())) : QVariant(); }
  [[nodiscard]] QString typed() const { return _typed; }
  void setTyped(const QString& text);
  [[nodiscard]] bool canConfirm() const { return !_typed.trimmed().isEmpty(); }
  [[nodiscard]] int typedLimit() const { return 200; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  // The answer once closed: none for Close or a tap outside.
  [[nodiscard]] const std::optional<ReasonAnswer>& answer() const { return _answer; }

  // A tap on a chip: chosen at once, answered a moment later.
  Q_INVOKABLE void choose(const QString& id);
  // The action button of the typed face.
  Q_INVOKABLE void confirmTyped();
  // Close, or a tap outside: no answer.
  Q_INVOKABLE void dismiss();

 signals:
  void faceChanged();
  void chosenChanged();
  void typedChanged();
  // Once, when the picker closes with or without an answer.
  void closed();

 private:
  void finish(std::optional<ReasonAnswer> answer);

  ReasonPickerUse _use;
  QPointer<ReasonList> _list;
  std::optional<ReasonAnswer> _chosen;
  QString _typed;
  bool _closed = false;
  std::optional<ReasonAnswer> _answer;
  Clock::TimerId _closeTimer = 0;
  Clock* _timerClock = nullptr;
};

// Shows the picker over the screen `over` is in and answers what it answers.
QCoro::Task<std::optional<ReasonAnswer>> showReasonPicker(QQuickItem* over, ReasonPickerUse use, ReasonList* list);
// Asks why the till opens without a float; always shows the picker.
QCoro::Task<std::optional<ReasonAnswer>> showNoFloatReasonDialog(QQuickItem* over, ShiftReasonLists& lists);
// Asks why the drawer opens without a sale when the shop wants a reason: with
// no reason required answers (no id, "") without a picker. `settings` gives
// the shop's settings, or fails (then a reason is asked).
QCoro::Task<std::optional<ReasonAnswer>> showNoSaleReasonDialog(QQuickItem* over, ShiftReasonLists& lists,
                                                                std::function<QCoro::Task<TillSettings>()> settings);
