// The quantity and price dialog of one basket line as QML sees it: the
// editor's texts and flags, the offer badge and nudge, and the keys and
// buttons that change it. It answers once, through the callback it was given.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "features/sale_screen/domain/items/quantity_edit.h"
#include "keelson/widgets/offer_kind.h"

// The properties marked CONSTANT are worked out from _in alone, which is not changed after
// construction. Those that depend on the editor share the one signal changed(), so a new property
// that reads the editor needs that NOTIFY too, or QML would go on showing its first value.
class QuantityDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the line editor")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool addAgain READ addAgain CONSTANT)
  Q_PROPERTY(bool weighedOnly READ weighedOnly CONSTANT)
  Q_PROPERTY(bool canEditProduct READ canEditProduct CONSTANT)
  Q_PROPERTY(bool hasBadge READ hasBadge CONSTANT)
  Q_PROPERTY(OfferKind badge READ badge CONSTANT)
  Q_PROPERTY(QString quantityText READ quantityText NOTIFY changed)
  Q_PROPERTY(bool quantityActive READ quantityActive NOTIFY changed)
  Q_PROPERTY(bool canPrice READ canPrice NOTIFY changed)
  Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY changed)
  Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
  Q_PROPERTY(bool priceActive READ priceActive NOTIFY changed)
  Q_PROPERTY(bool showEachTick READ showEachTick NOTIFY changed)
  Q_PROPERTY(bool eachTicked READ eachTicked NOTIFY changed)
  Q_PROPERTY(QString wasText READ wasText NOTIFY changed)
  Q_PROPERTY(QString priceProblem READ priceProblem NOTIFY changed)
  Q_PROPERTY(bool atLimit READ atLimit NOTIFY changed)
  Q_PROPERTY(QString limitName READ limitName CONSTANT)
  Q_PROPERTY(int limitMax READ limitMax CONSTANT)
  Q_PROPERTY(bool showNudge READ showNudge NOTIFY changed)
  Q_PROPERTY(QString nudgeDeal READ nudgeDeal NOTIFY changed)
  Q_PROPERTY(QString nudgeDetail READ nudgeDetail NOTIFY changed)
  Q_PROPERTY(QString nudgeStep READ nudgeStep NOTIFY changed)
  Q_PROPERTY(QString nudgeDone READ nudgeDone NOTIFY changed)
  Q_PROPERTY(OfferKind nudgeKind READ nudgeKind NOTIFY changed)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
  Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)

 public:
  // The offer nudge the basket would show were the line at a quantity.
  using Nudge = std::function<std::optional<OfferNudge>(int quantity)>;
  using Answer = std::function<void(std::optional<QuantityEdit>)>;

  // What the dialog is opened with. It is copied or moved in once; later changes to the basket
  // line do not reach an open dialog.
  struct Inputs {
    BasketLine line{};
    // Empty when no limit applies; limitName() is then an empty text and limitMax() 0.
    std::optional<QuantityLimit> limit{};
    // The line is being sold again rather than changed. This turns off the nudge, voiding and the
    // step to the product editor.
    bool addAgain = false;
    bool canEditProduct = false;
    // Passed on when the kind of the badge and of the nudge is chosen, so both follow the same
    // form.
    bool memberForm = false;
    // May be left empty, and then no nudge is shown. It is called at every read of a nudge
    // property, several times for each change, so it should be cheap and change nothing.
    Nudge nudge{};
  };

  // The answer callback may be empty; finished() is emitted all the same.
  QuantityDialogController(Inputs inputs, Answer answer, QObject* parent = nullptr);

  // The reference is to a member and is valid only as long as the controller.
  [[nodiscard]] const QuantityEditor& editor() const { return _editor; }
  [[nodiscard]] QString title() const { return _in.line.product.displayName(); }
  [[nodiscard]] bool addAgain() const { return _in.addAgain; }
  // A weighed line not priced from a label can only be voided.
  [[nodiscard]] bool weighedOnly() const { return !_in.addAgain && _in.line.weighed() && !_in.line.scannedCode; }
  // Both the permission given and a line being changed are needed; editProduct() checks this
  // again, so a call from QML cannot get past a hidden button.
  [[nodiscard]] bool canEditProduct() const { return _in.canEditProduct && !_in.addAgain; }
  [[nodiscard]] bool hasBadge() const { return _in.line.promotion.has_value(); }
  [[nodiscard]] OfferKind badge() const;
  [[nodiscard]] QString quantityText() const;
  [[nodiscard]] bool quantityActive() const { return _editor.target() == QuantityEditor::Target::quantity; }
  [[nodiscard]] bool canPrice() const { return _editor.canPrice(); }
  [[nodiscard]] QString priceLabel() const { return _editor.priceLabel(); }
  [[nodiscard]] QString priceText() const;
  [[nodiscard]] bool priceActive() const { return _editor.target() == QuantityEditor::Target::price; }
  // Starts at 2 units, because for a single unit a price each and a price for the whole line come
  // to the same.
  [[nodiscard]] bool showEachTick() const { return _editor.units() >= 2; }
  [[nodiscard]] bool eachTicked() const { return _editor.priceEach(); }
  [[nodiscard]] QString wasText() const { return _editor.wasText().value_or(QString()); }
  // An empty text means that the editor reports no problem with the price.
  [[nodiscard]] QString priceProblem() const { return _editor.priceProblem().value_or(QString()); }
  [[nodiscard]] bool atLimit() const { return _editor.atLimit(); }
  [[nodiscard]] QString limitName() const { return _in.limit ? _in.limit->label : QString(); }
  // 0 stands for a line without a limit here, not for a limit of zero units.
  [[nodiscard]] int limitMax() const { return _in.limit ? _in.limit->max : 0; }
  [[nodiscard]] std::optional<OfferNudge> nudge() const;
  // Runs the whole nudge lookup, as the other nudge getters do; nothing is cached between them.
  [[nodiscard]] bool showNudge() const { return nudge().has_value(); }
  [[nodiscard]] QString nudgeDeal() const;
  [[nodiscard]] QString nudgeDetail() const;
  [[nodiscard]] QString nudgeStep() const;
  [[nodiscard]] QString nudgeDone() const;
  [[nodiscard]] OfferKind nudgeKind() const;
  [[nodiscard]] QString mainLabel() const { return _editor.mainLabel(); }
  // apply() does nothing while this is false, whatever the button looks like.
  [[nodiscard]] bool mainEnabled() const { return _editor.mainEnabled(); }

  Q_INVOKABLE void key(const QString& key);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void step(int delta);
  Q_INVOKABLE void tapQuantity();
  Q_INVOKABLE void tapPrice();
  Q_INVOKABLE void tickPriceEach();
  Q_INVOKABLE void apply();
  // Ignored when the line is being sold again, as there is then nothing on the line to take units
  // from.
  Q_INVOKABLE void voidUnits();
  Q_INVOKABLE void editProduct();
  // "Void line" of the weighed-line dialog.
  Q_INVOKABLE void voidWhole();
  // Answers with an empty optional, which tells the caller to leave the line as it is.
  Q_INVOKABLE void close();

 signals:
  // Emitted after each call that goes to the editor, even when the editor's state came out the
  // same.
  void changed();
  // The dialog has answered and is to be taken off the screen.
  void finished();

 private:
  // The one way out of the dialog: it runs the callback first and emits finished() after it, and
  // does both at most once.
  void answer(std::optional<QuantityEdit> edit);
  void touched();

  // Must stay declared above _editor, since members are initialised in the order of declaration
  // and the editor is built from the line, limit and flag held here.
  Inputs _in;
  QuantityEditor _editor;
  Answer _answer;
  bool _answered = false;
};
