// Decides from each message which screen the customer sees: the basket during
// a sale, the thank-you screen for its seconds after one (even when the till
// has gone back to idle meanwhile), and otherwise the idle slides or the
// shop's name. Every text and amount of those screens is chosen here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

#include "features/customer_display/presentation/basket_screen.h"
#include "features/customer_display/presentation/display_link.h"
#include "features/customer_display/presentation/slideshow_controller.h"
#include "keelson/platform/clock.h"

// QML reads this object through its properties alone, and two signals tell it when to read again.
// The sale's texts and flags are returned straight from _basket, so new facts must be in place
// before contentChanged goes out, or bindings read the old ones.
class CustomerDisplayViewController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the display process")
  // "" before the first message, else "display-sale", "display-thanks" or "display-idle".
  Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
  Q_PROPERTY(QColor colour READ colour NOTIFY contentChanged)
  Q_PROPERTY(bool dark READ dark NOTIFY contentChanged)
  Q_PROPERTY(QVariantMap ink READ ink NOTIFY contentChanged)
  // Idle.
  Q_PROPERTY(bool idleLogo READ idleLogo NOTIFY contentChanged)
  Q_PROPERTY(QString businessName READ businessName NOTIFY contentChanged)
  Q_PROPERTY(SlideshowController* idleSlides READ idleSlides NOTIFY screenChanged)
  // Sale.
  Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY contentChanged)
  Q_PROPERTY(bool showSavedTotal READ showSavedTotal NOTIFY contentChanged)
  Q_PROPERTY(QString savedText READ savedText NOTIFY contentChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY contentChanged)
  Q_PROPERTY(QVariantList payments READ payments NOTIFY contentChanged)
  Q_PROPERTY(QString paymentState READ paymentState NOTIFY contentChanged)
  Q_PROPERTY(QString paymentStateAmount READ paymentStateAmount NOTIFY contentChanged)
  Q_PROPERTY(bool showOfferBand READ showOfferBand NOTIFY contentChanged)
  Q_PROPERTY(QVariantMap offer READ offer NOTIFY contentChanged)
  Q_PROPERTY(double basketFixedHeight READ basketFixedHeight NOTIFY contentChanged)
  // "none" (the basket fills the stage), "left", "right" or "bottom".
  Q_PROPERTY(QString banners READ banners NOTIFY contentChanged)
  Q_PROPERTY(SlideshowController* saleSlides READ saleSlides NOTIFY screenChanged)
  // Thanks.
  Q_PROPERTY(QString thanksWords READ thanksWords NOTIFY contentChanged)
  Q_PROPERTY(bool showQr READ showQr NOTIFY contentChanged)
  Q_PROPERTY(QString receiptLink READ receiptLink NOTIFY contentChanged)

 public:
  // `current` is kept by reference and not copied, so it must outlive this object.
  explicit CustomerDisplayViewController(CurrentDisplayMessage& current, QObject* parent = nullptr);
  ~CustomerDisplayViewController() override;

  [[nodiscard]] QString screen() const { return _screen; }
  [[nodiscard]] QColor colour() const;
  [[nodiscard]] bool dark() const;
  [[nodiscard]] QVariantMap ink() const;
  [[nodiscard]] bool idleLogo() const;
  [[nodiscard]] QString businessName() const;
  // Null until a slideshow is set, and null again once that slideshow is destroyed, so QML must
  // allow for having none.
  [[nodiscard]] SlideshowController* idleSlides() const { return _idleSlides; }
  [[nodiscard]] QString countText() const { return _basket.countText; }
  // A plain list has no signals for single rows: one changed row reaches QML as a whole new list,
  // by way of contentChanged.
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] bool showSavedTotal() const { return _basket.showSavedTotal; }
  [[nodiscard]] QString savedText() const { return _basket.savedText; }
  [[nodiscard]] QString totalText() const { return _basket.totalText; }
  [[nodiscard]] QVariantList payments() const;
  [[nodiscard]] QString paymentState() const { return _basket.paymentState; }
  [[nodiscard]] QString paymentStateAmount() const { return _basket.paymentStateAmount; }
  [[nodiscard]] bool showOfferBand() const { return _basket.showOfferBand; }
  [[nodiscard]] QVariantMap offer() const;
  [[nodiscard]] double basketFixedHeight() const { return _basket.fixedHeight; }
  [[nodiscard]] QString banners() const;
  [[nodiscard]] SlideshowController* saleSlides() const { return _saleSlides; }
  [[nodiscard]] QString thanksWords() const;
  [[nodiscard]] bool showQr() const;
  // A missing link and an empty one both read as empty text here; only _receiptLink keeps them
  // apart.
  [[nodiscard]] QString receiptLink() const { return _receiptLink.value_or(QString()); }

  // Neither a property nor invokable, so it is for C++ callers; QML cannot read or bind to it.
  [[nodiscard]] bool showingThanks() const { return _showingThanks; }

 signals:
  // Also the notifier of idleSlides and saleSlides: swapping a slideshow needs this signal even
  // when the screen's name stays the same.
  void screenChanged();
  // Shared by the properties for colours, texts and amounts, so one emission makes QML read all
  // bound ones again.
  void contentChanged();

 private:
  void received();
  void thanksOver();
  void rebuild();
  [[nodiscard]] QString chosenScreen() const;

  CurrentDisplayMessage& _current;
  // Empty at construction, which keeps "no phase yet" apart from every real phase.
  std::optional<DisplayPhase> _phase;
  bool _showingThanks = false;
  std::optional<QString> _receiptLink;
  SeamTimer _thanks;
  // Starts empty, the value QML sees as `screen` before the first message.
  QString _screen;
  BasketScreenFacts _basket;
  // A QPointer does not own its slideshow: it turns null when the slideshow is destroyed, instead
  // of dangling. Turning null emits nothing by itself, so bindings are not told of it.
  QPointer<SlideshowController> _idleSlides;
  QPointer<SlideshowController> _saleSlides;
};
