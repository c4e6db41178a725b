// The unit price dialog of one counted line as QML sees it: one price box per
// unit, ticks and a bulk price for several units, and a preview of how the
// line will split. It changes nothing itself: it answers once, through the
// callback it was given, with the unit prices, a product check, or nothing.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "features/sale_screen/domain/items/unit_prices.h"

// The unit price dialog's answer.
struct UnitPriceEdit {
  std::optional<QList<std::int64_t>> prices{};
  bool checkProduct = false;
};

class UnitPriceDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the line editor")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString about READ about CONSTANT)
  Q_PROPERTY(bool many READ many CONSTANT)
  Q_PROPERTY(bool canEditProduct READ canEditProduct CONSTANT)
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(QString normalText READ normalText CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  Q_PROPERTY(bool allTicked READ allTicked NOTIFY changed)
  // One map per unit: ticked, changed, text (the box's digits).
  Q_PROPERTY(QVariantList units READ units NOTIFY changed)
  Q_PROPERTY(QString bulkText READ bulkText NOTIFY changed)
  // One map per preview row: count, price, total.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(QString words READ words NOTIFY changed)
  Q_PROPERTY(bool wordsWarn READ wordsWarn NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  using Answer = std::function<void(std::optional<UnitPriceEdit>)>;

  UnitPriceDialogController(BasketPtr basket, BasketLine line, bool canEditProduct, Answer answer,
                            QObject* parent = nullptr);

  [[nodiscard]] const UnitPriceEditor& editor() const { return _editor; }
  [[nodiscard]] QString title() const { return _editor.line().product.displayName(); }
  [[nodiscard]] QString about() const;
  [[nodiscard]] bool many() const { return _editor.many(); }
  [[nodiscard]] bool canEditProduct() const { return _canEditProduct; }
  [[nodiscard]] int count() const { return _editor.count(); }
  [[nodiscard]] QString normalText() const;
  [[nodiscard]] QString symbol() const;
  [[nodiscard]] bool allTicked() const { return _editor.allTicked(); }
  [[nodiscard]] QVariantList units() const;
  [[nodiscard]] QString bulkText() const { return _bulkText; }
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] QString previewTitle() const;
  [[nodiscard]] QString totalText() const;
  [[nodiscard]] QString words() const;
  [[nodiscard]] bool wordsWarn() const { return _editor.noPrice() || !_editor.message().isEmpty(); }
  [[nodiscard]] bool canSave() const { return !_editor.noPrice(); }

  // The whole text of a box (-1 the bulk box) after a change; answers what the box shows.
  Q_INVOKABLE QString typed(int box, const QString& text);
  // Enter or "Done" in a box.
  Q_INVOKABLE void entered(int box);
  // A tap on a box, or the number pad's "Next" of the box before it: the
  // message goes and the box takes the focus (-1 the bulk box).
  Q_INVOKABLE void openBox(int box);
  Q_INVOKABLE void apply();
  Q_INVOKABLE void toggle(int unit);
  Q_INVOKABLE void toggleAll();
  // The unit's name: opens its box on a line of one unit, else flips its tick.
  Q_INVOKABLE void tapUnit(int unit);
  Q_INVOKABLE void reset(int unit);
  Q_INVOKABLE void resetAll();
  Q_INVOKABLE void save();
  Q_INVOKABLE void editProduct();
  Q_INVOKABLE void close();

 signals:
  void changed();
  // A box is to take the focus with all its text selected (-1 the bulk box).
  void focusAsked(int box);
  // Every box is to let go of the focus.
  void focusDropped();
  // The dialog has answered and is to be taken off the screen.
  void finished();

 private:
  [[nodiscard]] QString textOf(int box) const;
  void answer(std::optional<UnitPriceEdit> edit);

  UnitPriceEditor _editor;
  bool _canEditProduct = false;
  Answer _answer;
  bool _closing = false;
  // What each box shows; kept apart from the prices so a half-typed box keeps its text.
  QList<QString> _texts;
  QString _bulkText;
};
