/*
 * Tells barcode scanner input from typing by the time between keys. ScanReader holds printable
 * keys back until Enter ends a long enough run as a scan, or until a pause or another key releases
 * them as typed text; WedgeBuffer simply collects keys until Enter. ScanKeyFilter feeds the reader
 * with clock times and uses a timer to release held text when no further key comes.
 */
#include "core/hardware/scan_reader.h"

bool isPrintableKey(const std::optional<QString>& character) {
  if (!character || character->isEmpty()) return false;
  const char16_t first = character->at(0).unicode();
  return first >= 32 && first != 127;
}

ScanReader::Result ScanReader::key(Instant at, const std::optional<QString>& character, bool enter) {
  // A pause longer than the gap means a person: what was held goes to the box.
  QString released;
  if (holding() && at - _lastHeld > gap()) released = flush();

  // A flush above has already cleared _inScan, so an Enter that comes too late falls through and
  // counts as typing.
  if (enter && _inScan && holding()) {
    Result result{.code = _held, .consumed = true, .typed = released};
    _held.clear();
    _inScan = false;
    return result;
  }
  if (!enter && isPrintableKey(character)) {
    _held += *character;
    _lastHeld = at;
    if (!_inScan && _held.size() >= kScanThreshold) _inScan = true;
    return Result{.code = std::nullopt, .consumed = true, .typed = released};
  }
  // Backspace, an arrow, or Enter after typing: everything held goes first,
  // in order, and the key itself reaches the box.
  return Result{.code = std::nullopt, .consumed = false, .typed = released + flush()};
}

QString ScanReader::flush() {
  QString held = std::move(_held);
  // A moved-from string has no guaranteed value, so it is emptied outright.
  _held.clear();
  _inScan = false;
  return held;
}

WedgeBuffer::Result WedgeBuffer::key(Instant at, const std::optional<QString>& character, bool enter) {
  // A key after a long gap starts afresh, so stray characters do not end up in front of the next
  // scan.
  if (at - _last > kResetGap) _collected.clear();
  _last = at;
  if (enter) {
    QString taken = std::move(_collected);
    _collected.clear();
    if (taken.isEmpty()) return {};
    return Result{.taken = true, .scan = std::move(taken)};
  }
  if (isPrintableKey(character)) {
    _collected += *character;
    return Result{.taken = true, .scan = std::nullopt};
  }
  return {};
}

ScanKeyFilter::ScanKeyFilter(QObject* parent) : QObject(parent) {
  _release.setSingleShot(true);
  connect(&_release, &SeamTimer::timeout, this, &ScanKeyFilter::release);
}

bool ScanKeyFilter::keyDown(const std::optional<QString>& character, bool enter) {
  const ScanReader::Result result = _reader.key(clockSeam().pcNow(), character, enter);
  if (!result.typed.isEmpty()) emit typed(result.typed);
  if (result.code) emit scanned(*result.code);
  // Restarted on each key that leaves text held, so it fires only once the keys stop.
  _release.stop();
  if (_reader.holding()) _release.start(_reader.flushAfter());
  return result.consumed;
}

void ScanKeyFilter::release() {
  const QString text = _reader.flush();
  if (!text.isEmpty()) emit typed(text);
}
