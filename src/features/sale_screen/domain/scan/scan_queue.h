// The bookkeeping of the sale screen's scan pipeline: one code is looked up at
// a time, and codes that arrive meanwhile wait here, oldest first, so a slow
// look-up (or a dialog it opened) never loses a scan or lets one run twice.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a submitted code reached the screen, in the words the device log keeps.
enum class ScanVia { searchBox, scannerKeys, pasted, numberPad };

// "search box", "scanner keys", "pasted", "number pad".
QString toText(ScanVia via);
std::optional<ScanVia> scanViaFromText(const QString& text);

struct Submission {
  QString code{};
  ScanVia via = ScanVia::searchBox;

  bool operator==(const Submission&) const = default;
};

class ScanQueue {
 public:
  static constexpr int kMaxWaiting = 20;

  enum class Admit { run, queued, full };

  // `run`: nothing was running, so the caller looks the code up now (the
  // queue is busy from this moment). `queued`: it waits its turn. `full`: 20
  // already wait, so it is dropped.
  Admit admit(const Submission& submission);
  // The running look-up ended: the next code to look up, which is then
  // running, or none when nothing waits (the queue is then idle).
  std::optional<Submission> finish();
  // The screen went away: nothing runs and nothing waits.
  void clear();

  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] int waiting() const { return static_cast<int>(_waiting.size()); }

 private:
  bool _busy = false;
  QList<Submission> _waiting;
};
