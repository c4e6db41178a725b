/*
 * Keeps three stages of the box's text: as shown, trimmed as the query, and the query once typing
 * has paused. Each edit goes through one setter, which wipes card tracks and restarts the timer.
 * Listeners hear of the paused query only when it changes.
 */
#include "features/sale_screen/presentation/screen/product_box_text.h"

#include "features/sale_screen/domain/scan/card_track.h"

bool onlyDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

ProductBoxText::ProductBoxText(const ScreenFeedback& screen, QObject* parent) : QObject(parent), _screen(screen) {
  _queryTimer.setSingleShot(true);
  connect(&_queryTimer, &SeamTimer::timeout, this, [this] {
    // Deleting a letter and retyping it within 250 ms ends on the same query, so nothing is
    // announced.
    if (!_screen.shown() || _debouncedQuery == _query) return;
    _debouncedQuery = _query;
    emit debouncedQueryChanged();
  });
}

void ProductBoxText::_clearDebounced() {
  if (_debouncedQuery.isEmpty()) return;
  _debouncedQuery.clear();
  emit debouncedQueryChanged();
}

void ProductBoxText::_setQuery(const QString& text) {
  // A card swiped into the box is wiped at once, and what follows of the
  // swipe is swallowed: never searched, never kept.
  if (carriesCardTrack(text)) {
    _swallowingSwipe = true;
    _text.clear();
    _query.clear();
    _queryTimer.stop();
    emit searchChanged();
    _clearDebounced();
    return;
  }
  // Emitted before the query is stored, so a listener calling query() here still gets the previous
  // one.
  emit queryEdited(text);
  _query = text;
  emit searchChanged();
  _queryTimer.stop();
  // Text that may be the start of a card track stays in the box but is not searched.
  if (text.isEmpty() || beginsLikeCardTrack(text)) {
    _clearDebounced();
    return;
  }
  _queryTimer.start(kQueryDelay);
}

void ProductBoxText::setText(const QString& text) {
  _text = text;
  _setQuery(text.trimmed());
}

void ProductBoxText::type(const QString& text) { setText(_text + text); }

void ProductBoxText::clear() { setText(QString()); }

void ProductBoxText::clearIfDigits(const QString& code) {
  if (onlyDigits(code)) clear();
}

bool ProductBoxText::holdsDigitsOnly() const { return onlyDigits(_text); }

void ProductBoxText::showAgain() { emit searchChanged(); }
