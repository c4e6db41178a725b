/*
 * Keeps one look-up running at a time: admit starts or queues a code, and each finish hands over
 * the next. Codes wait only while the queue is busy, so a new code cannot overtake a waiting one.
 */
#include "features/sale_screen/domain/scan/scan_queue.h"

namespace {

struct ViaName {
  ScanVia via;
  const char* text;
};

constexpr ViaName kViaNames[] = {{ScanVia::searchBox, "search box"},
                                 {ScanVia::scannerKeys, "scanner keys"},
                                 {ScanVia::pasted, "pasted"},
                                 {ScanVia::numberPad, "number pad"}};

}  // namespace

QString toText(ScanVia via) {
  for (const ViaName& name : kViaNames)
    if (name.via == via) return QString::fromLatin1(name.text);
  return QStringLiteral("search box");
}

std::optional<ScanVia> scanViaFromText(const QString& text) {
  for (const ViaName& name : kViaNames)
    if (text == QLatin1String(name.text)) return name.via;
  return std::nullopt;
}

// On `run` the submission is not stored; the caller still holds it and must call finish
// afterwards, or the queue stays busy.
ScanQueue::Admit ScanQueue::admit(const Submission& submission) {
  if (!_busy) {
    _busy = true;
    return Admit::run;
  }
  if (_waiting.size() >= kMaxWaiting) return Admit::full;
  _waiting.append(submission);
  return Admit::queued;
}

std::optional<Submission> ScanQueue::finish() {
  if (_waiting.isEmpty()) {
    _busy = false;
    return std::nullopt;
  }
  _busy = true;
  return _waiting.takeFirst();
}

void ScanQueue::clear() {
  _busy = false;
  _waiting.clear();
}
