// The wastage line dialog as QML sees it: the quantity of a counted line
// (1 to 999), changed at once in the basket through the callback it was
// given, and the reason, tapped from the shop's wastage reasons or typed. It
// answers once: the quantity and reason, or nothing when closed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

#include "features/sale/domain/basket_line.h"
#include "features/shift/presentation/reason_lists.h"

// The wastage line dialog's answer; a typed reason has no id.
struct WasteLineAnswer {
  int quantity = 1;
  QString reason{};
  std::optional<QString> reasonId{};

  bool operator==(const WasteLineAnswer&) const = default;
};

class WasteLineDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the line editor")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString priceText READ priceText CONSTANT)
  Q_PROPERTY(bool weighed READ weighed CONSTANT)
  Q_PROPERTY(QString weightText READ weightText CONSTANT)
  Q_PROPERTY(QString quantityText READ quantityText NOTIFY changed)
  Q_PROPERTY(Face face READ face NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariant marked READ marked CONSTANT)
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY changed)
  Q_PROPERTY(bool canApply READ canApply NOTIFY changed)

 public:
  // How the dialog asks for the reason: while the shop's reasons are read,
  // one chip per reason, or a box to type one where the shop has none.
  enum class Face { loading, chips, typed };
  Q_ENUM(Face)

  static constexpr int kLeast = 1;
  static constexpr int kMost = 999;
  static constexpr int kTypedLimit = 200;

  using QuantityChanged = std::function<void(int quantity)>;
  using Answer = std::function<void(std::optional<WasteLineAnswer>)>;

  WasteLineDialogController(BasketLine line, ReasonList* reasons, QuantityChanged onQuantity, Answer answer,
                            QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _line.product.displayName(); }
  [[nodiscard]] QString priceText() const;
  [[nodiscard]] bool weighed() const { return _line.weighed(); }
  [[nodiscard]] QString weightText() const;
  [[nodiscard]] int quantity() const { return _quantity; }
  [[nodiscard]] QString quantityText() const { return QString::number(_quantity); }
  [[nodiscard]] Face face() const;
  [[nodiscard]] QVariantList chips() const;
  [[nodiscard]] QVariant marked() const;
  [[nodiscard]] QString typed() const { return _typed; }
  void setTyped(const QString& text);
  [[nodiscard]] bool canApply() const { return !_typed.trimmed().isEmpty(); }

  // A pad key: a digit, "00" or "." (both ignored), "del" or "clear".
  Q_INVOKABLE void key(const QString& key);
  Q_INVOKABLE void step(int delta);
  Q_INVOKABLE void choose(const QString& reasonId);
  Q_INVOKABLE void apply();
  Q_INVOKABLE void close();

 signals:
  void changed();
  // The dialog has answered and is to be taken off the screen.
  void finished();

 private:
  void set(int quantity, bool fresh);
  void answer(std::optional<WasteLineAnswer> result);

  BasketLine _line;
  QPointer<ReasonList> _reasons;
  QuantityChanged _onQuantity;
  Answer _answer;
  int _quantity = 1;
  // The next digit replaces the quantity instead of extending it.
  bool _fresh = true;
  QString _typed;
  bool _answered = false;
};
