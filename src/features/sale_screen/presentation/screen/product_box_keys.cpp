/*
 * Sorts keystrokes, pasted text and number-pad keys into text for the box or codes for the scan
 * pipeline. Keys pressed in the box pass the swipe check and then the scan key filter, whose two
 * signals come back through the constructor's connections. Keys that no box takes go through the
 * wedge buffer instead, so each path keeps its own state. Most entry points do nothing once the
 * screen is no longer shown.
 */
#include "features/sale_screen/presentation/screen/product_box_keys.h"

#include <optional>

#include "features/sale/domain/scan_classification.h"
#include "features/sale_screen/domain/scan/keyed_input.h"

ProductBoxKeys::ProductBoxKeys(BasketNotifier* basket, const ProductBoxLayout& layout, ProductBoxText& box,
                               ScanPipeline& pipeline, const AgeCheckPrompt& ageCheck, ScreenFeedback& screen,
                               QObject* parent)
    : QObject(parent),
      _basket(basket),
      _layout(layout),
      _box(box),
      _pipeline(pipeline),
      _ageCheck(ageCheck),
      _screen(screen) {
  connect(&_scanKeys, &ScanKeyFilter::typed, this, [this](const QString& text) {
    if (_screen.shown()) _box.type(text);
  });
  connect(&_scanKeys, &ScanKeyFilter::scanned, this,
          [this](const QString& code) { _pipeline.hand(code, ScanVia::scannerKeys, QStringLiteral("a scan")); });
}

bool ProductBoxKeys::keyDown(const QString& text, bool enter) {
  // A key that still reaches the box while something stands over the screen
  // is dropped: neither typed into the box nor read as a scan.
  if (_screen.shown() && _screen.covered()) return true;
  if (!_screen.shown() || _ageCheck.shown()) return false;
  const Instant now = clockSeam().pcNow();
  // The pause is measured from the latest key, swallowed ones included: during a swipe, a key 400
  // ms after the last is swallowed, while one 1000 ms or more after it is treated as ordinary
  // typing.
  const bool paused = now - _lastKeyAt >= kSwipePause;
  _lastKeyAt = now;
  if (_box.swallowingSwipe() && !paused) {
    if (enter) _box.endSwipe();
    return true;
  }
  // After a pause the swipe must be ended here, or the next quick key would be swallowed as well.
  _box.endSwipe();
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  return _scanKeys.keyDown(character, enter);
}

bool ProductBoxKeys::wedgeKeyDown(const QString& text, bool enter) {
  if (!_screen.shown()) return false;
  if (_screen.covered()) return true;
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  const WedgeBuffer::Result result = _wedge.key(clockSeam().pcNow(), character, enter);
  if (result.scan) _pipeline.hand(*result.scan, ScanVia::scannerKeys, QStringLiteral("a scan"));
  return result.taken;
}

void ProductBoxKeys::textEdited(const QString& text) {
  if (!_screen.shown()) return;
  if (const auto codes = pastedCodes(_box.text(), text)) {
    // The pasted codes never show in the box: each is handed on in turn.
    _box.showAgain();
    // Queued so that the codes are handed on only after the current edit has returned. They are
    // captured by value because the local result is gone by then, and the screen is checked again
    // because it may have been left meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, codes = *codes] {
          if (!_screen.shown()) return;
          for (const QString& code : codes) _pipeline.hand(code, ScanVia::pasted, QStringLiteral("a pasted code"));
          _screen.refocus();
        },
        Qt::QueuedConnection);
    return;
  }
  _box.setText(text);
}

void ProductBoxKeys::keyWentNowhere(const QString& text) {
  if (!_screen.shown() || !_layout.hasSearch() || _pipeline.lookingUp() || text.isEmpty() || !isPrintableKey(text))
    return;
  const Instant now = clockSeam().pcNow();
  // Keys 20 ms apart count 1, 2, 3 and so on, and a gap of 60 ms or more starts again at 1.
  // Testing for exactly six gives one report per run, as a seventh key no longer matches.
  _fastKeys = now - _lastLostKeyAt < kLostKeyGap ? _fastKeys + 1 : 1;
  _lastLostKeyAt = now;
  if (_fastKeys == kLostKeysReported) emit scanKeysLost(focusDescription());
}

void ProductBoxKeys::submitSearch() { _pipeline.hand(_box.text(), ScanVia::searchBox, QStringLiteral("a search")); }

void ProductBoxKeys::clearSearch() {
  _box.clear();
  _screen.refocus();
}

void ProductBoxKeys::keypadKey(const QString& key) {
  if (!_screen.shown()) return;
  const PadStep pad = padStep(_box.text(), key);
  switch (pad.kind) {
    case PadStep::Kind::setText:
      _box.setText(pad.text);
      break;
    case PadStep::Kind::clear:
      _box.clear();
      // Clear also drops a multiplier keyed earlier, so the next product sells as one.
      if (_basket) _basket->setPendingQuantity(1);
      break;
    case PadStep::Kind::submit:
      _pipeline.hand(pad.text, ScanVia::numberPad, QStringLiteral("a keyed code"));
      break;
    case PadStep::Kind::setMultiplier:
      if (_basket) _basket->setPendingQuantity(pad.multiplier);
      _box.clear();
      break;
    case PadStep::Kind::warn:
      _screen.toast(pad.text, ToastKind::warning);
      break;
    case PadStep::Kind::nothing:
      break;
  }
  _screen.refocus();
}
