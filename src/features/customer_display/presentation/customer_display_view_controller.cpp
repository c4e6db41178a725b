/*
 * Keeps the state behind the display's screens. Each message goes through received, which tracks
 * the phase and the thank-you timer, and then rebuild, which works out the basket, picks the
 * screen and feeds its slideshow; the getters read the current message and these results. A
 * thank-you can outlast its message: it stays through idle until the timer fires or a sale begins.
 * Both received and rebuild need a current message to exist.
 */
#include "features/customer_display/presentation/customer_display_view_controller.h"

#include <algorithm>
#include <chrono>

#include "keelson/customer_display/slide_look.h"
#include "keelson/widgets/offer_kind.h"

CustomerDisplayViewController::CustomerDisplayViewController(CurrentDisplayMessage& current, QObject* parent)
    : QObject(parent), _current(current) {
  _thanks.setSingleShot(true);
  connect(&_thanks, &SeamTimer::timeout, this, &CustomerDisplayViewController::thanksOver);
  connect(&_current, &CurrentDisplayMessage::changed, this, &CustomerDisplayViewController::received);
  // Takes up a message that was there before the connection above was made. It comes last because
  // received may start the timer.
  if (_current.value()) received();
}

CustomerDisplayViewController::~CustomerDisplayViewController() { _thanks.stop(); }

void CustomerDisplayViewController::received() {
  const DisplayMessage& message = *_current.value();
  const DisplayPhase phase = message.snapshot.phase;
  if (phase == DisplayPhase::thanks) {
    // Taken from each thanks message, outside the test below, so a link that comes with a later
    // one still reaches the QR code without restarting the period.
    _receiptLink = message.snapshot.qr;
    // A second thank-you for the same sale does not start the period again.
    if (_phase != DisplayPhase::thanks) {
      // _phase still holds the previous message's phase here, so thanks, idle, thanks does start a
      // new period.
      _thanks.stop();
      _showingThanks = true;
      // A setting of 0 gives one second, and 300 gives sixty.
      const auto seconds = std::clamp<std::int64_t>(message.data.settings.thankYouSeconds, 1, 60);
      _thanks.start(std::chrono::seconds(seconds));
    }
  } else if (phase == DisplayPhase::sale) {
    // A new sale cuts the thank-you short and forgets the link, so the previous customer's receipt
    // cannot show up again.
    _thanks.stop();
    _showingThanks = false;
    _receiptLink.reset();
  }
  // Idle leaves a running thank-you period to run on.
  _phase = phase;
  rebuild();
}

// No new message is needed: with the flag down, rebuild picks idle even if the message held is
// still in the thanks phase.
void CustomerDisplayViewController::thanksOver() {
  _showingThanks = false;
  rebuild();
}

// The sale phase wins over the thank-you flag, and the flag, not the thanks phase, decides between
// thanks and idle. rebuild compares these same names, so both must change together.
QString CustomerDisplayViewController::chosenScreen() const {
  if (!_current.value()) return {};
  if (_current.value()->snapshot.phase == DisplayPhase::sale) return QStringLiteral("display-sale");
  if (_showingThanks) return QStringLiteral("display-thanks");
  return QStringLiteral("display-idle");
}

void CustomerDisplayViewController::rebuild() {
  const DisplayMessage& message = *_current.value();
  const DisplaySnapshot& snapshot = message.snapshot;
  _basket = basketScreenFacts(message.data.settings, snapshot.lines, snapshot.offer, snapshot.payments);
  const QString next = chosenScreen();
  const bool newScreen = next != _screen;
  // Each screen's slideshow starts from its first slide when the screen
  // appears, and its timers stop when it goes.
  if (newScreen) {
    // Gone on the next turn of the loop, so a screen still bound to it
    // never reads a deleted one; its timers stop now.
    for (SlideshowController* old : {_idleSlides.data(), _saleSlides.data()}) {
      if (!old) continue;
      old->stop();
      old->deleteLater();
    }
    // Cleared before the new choice, so at most one slideshow is held and the thank-you screen has
    // none.
    _idleSlides = nullptr;
    _saleSlides = nullptr;
    if (next == QStringLiteral("display-idle")) _idleSlides = new SlideshowController(false, this);
    if (next == QStringLiteral("display-sale")) _saleSlides = new SlideshowController(true, this);
  }
  // Done on each rebuild, not just for a new screen, so changed slides reach a slideshow that is
  // already running.
  if (_idleSlides) _idleSlides->setSlides(message.data.idle, message.data.idleAnimation, message.data.colour);
  if (_saleSlides) _saleSlides->setSlides(message.data.sale, message.data.saleAnimation, message.data.colour);
  // Sent once the new basket and slides are in place, but while _screen still names the old
  // screen; screenChanged follows after the name is updated.
  emit contentChanged();
  if (newScreen) {
    _screen = next;
    emit screenChanged();
  }
}

QColor CustomerDisplayViewController::colour() const {
  return _current.value() ? _current.value()->data.colour : defaultDisplayColour();
}

bool CustomerDisplayViewController::dark() const {
  return _current.value() && _current.value()->data.settings.palette == PosPalette::dark;
}

QVariantMap CustomerDisplayViewController::ink() const {
  // Before the first message dark() is false, so the light colours are used.
  const DisplayInk ink = displayInkOf(dark() ? PosPalette::dark : PosPalette::light);
  return {{QStringLiteral("ink"), ink.ink},
          {QStringLiteral("muted"), ink.muted},
          {QStringLiteral("green"), ink.green},
          {QStringLiteral("rule"), ink.rule},
          {QStringLiteral("surface"), ink.surface}};
}

bool CustomerDisplayViewController::idleLogo() const {
  return !_current.value() || _current.value()->data.idle.isEmpty();
}

QString CustomerDisplayViewController::businessName() const {
  return _current.value() ? _current.value()->data.businessName : QString();
}

QVariantList CustomerDisplayViewController::rows() const {
  QVariantList rows;
  for (const BasketRow& row : _basket.rows) {
    // The cast is needed because std::int64_t may be plain long, a different type from the
    // qlonglong that QVariant takes.
    rows.append(QVariantMap{{QStringLiteral("name"), row.name},
                            {QStringLiteral("qty"), static_cast<qlonglong>(row.qty)},
                            {QStringLiteral("amount"), row.amount},
                            {QStringLiteral("saving"), row.saving}});
  }
  return rows;
}

QVariantList CustomerDisplayViewController::payments() const {
  QVariantList payments;
  for (const BasketPaymentRow& payment : _basket.payments) {
    payments.append(
        QVariantMap{{QStringLiteral("method"), payment.method}, {QStringLiteral("amount"), payment.amount}});
  }
  return payments;
}

QVariantMap CustomerDisplayViewController::offer() const {
  if (!_current.value() || !_current.value()->snapshot.offer) return {};
  const DisplayOffer& offer = *_current.value()->snapshot.offer;
  // prk matters only for an offer with a group; without one the kind is the general promotion.
  const OfferKind kind = offer.group ? OfferKind::typePromo(*offer.group, offer.prk) : OfferKind::promotion();
  return {{QStringLiteral("product"), offer.product},
          {QStringLiteral("deal"), offer.deal},
          {QStringLiteral("step"), offer.step},
          {QStringLiteral("kind"), QVariant::fromValue(kind)}};
}

QString CustomerDisplayViewController::banners() const {
  // Without sale slides the shop's banner position is ignored, as there is nothing to put there.
  if (!_current.value() || _current.value()->data.sale.isEmpty()) return QStringLiteral("none");
  return key(_current.value()->data.settings.saleBanners);
}

QString CustomerDisplayViewController::thanksWords() const {
  return _current.value() ? thankYouWords(_current.value()->data.settings) : QStringLiteral("Thank you");
}

bool CustomerDisplayViewController::showQr() const {
  // Uses the stored link, not the current message's, since an idle message may have replaced the
  // thanks one while the thank-you is still showing.
  return _current.value() && showsReceiptQr(_current.value()->data.settings, _receiptLink);
}
