#include "features/product_check/session/product_checks.h"

#include <exception>

#include "keelson/errors.h"

struct ProductChecks::State {
  CheckForm* form = nullptr;
  std::optional<CheckSource> source;
  QList<QString> asked;
  QSet<QString> busy;
  QMap<QString, OnlinePrice> answers;
  std::optional<QString> barcode;
  std::set<BothRow> shownRules;
  int generation = 0;
  bool gone = false;

  // Whether answers for `code` of run `of` still reach a form that wants them.
  [[nodiscard]] bool current(int of, const QString& code) const {
    return !gone && generation == of && barcode == code && form->stillShows(code);
  }

  void reset() {
    ++generation;
    source.reset();
    shownRules.clear();
    asked.clear();
    busy.clear();
    answers.clear();
    barcode.reset();
  }
};

// One side's answers, read until its stream ends or the run stops being current.
QCoro::Task<> ProductChecks::readSide(std::shared_ptr<State> state, QString code, QString side, int generation,
                                      std::shared_ptr<int> failures) {
  auto current = [&] { return state->current(generation, code); };
  AnswerStream<OnlinePrice> stream = state->form->openSide(side, code);
  try {
    for (;;) {
      auto next = stream.next();
      std::optional<OnlinePrice> answer = co_await next;
      if (!current()) {
        stream.cancel();
        co_return;
      }
      if (!answer) {
        // A stream that ends without a word leaves nothing to wait for.
        if (state->busy.remove(side)) state->form->checkStateChanged();
        co_return;
      }
      state->answers.insert(side, std::move(*answer));
      state->busy.remove(side);
      state->form->checkStateChanged();
      if (current()) state->form->answerKept(answerIn(*state, side));
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("check ") + side);
  }
  // A failure of a run that is no longer current changes nothing.
  if (!current()) co_return;
  ++*failures;
  state->busy.remove(side);
  state->form->checkStateChanged();
}

ProductChecks::ProductChecks(CheckForm& form) : _state(std::make_shared<State>()) { _state->form = &form; }

ProductChecks::~ProductChecks() {
  _state->gone = true;
  ++_state->generation;
}

QCoro::Task<bool> ProductChecks::run(CheckSource source, QString code) {
  std::shared_ptr<State> state = _state;
  if (!state->busy.isEmpty()) co_return true;
  QList<QString> sides;
  if (source != CheckSource::community) sides << kOnlineSide;
  if (source != CheckSource::online) sides << kCommunitySide;
  const bool keepOld = state->barcode == code && state->source == source && !state->answers.isEmpty();
  if (!keepOld) state->reset();
  state->source = source;
  state->asked = sides;
  // A side whose earlier answer stays is asked again but not shown as busy.
  for (const QString& side : sides) {
    if (!state->answers.contains(side)) state->busy.insert(side);
  }
  state->barcode = code;
  state->form->checkStateChanged();

  const int generation = ++state->generation;
  auto failures = std::make_shared<int>(0);
  // The side tasks start at once and run side by side; the loop below waits for each.
  std::vector<QCoro::Task<>> reading;
  for (const QString& side : sides) reading.push_back(readSide(state, code, side, generation, failures));
  for (QCoro::Task<>& task : reading) co_await task;

  if (state->current(generation, code) && *failures >= sides.size()) {
    if (state->answers.isEmpty()) {
      state->reset();
      state->form->checkStateChanged();
    }
    co_return false;
  }
  co_return true;
}

void ProductChecks::reset() { _state->reset(); }

void ProductChecks::barcodeIs(const QString& code) {
  if (_state->barcode && *_state->barcode != code) _state->reset();
}

std::optional<CheckSource> ProductChecks::source() const { return _state->source; }

QList<QString> ProductChecks::asked() const { return _state->asked; }

bool ProductChecks::busy() const { return !_state->busy.isEmpty(); }

bool ProductChecks::busyIn(const QString& side) const { return _state->busy.contains(side); }

std::optional<OnlinePrice> ProductChecks::answerOf(const QString& side) const { return answerIn(*_state, side); }

std::optional<OnlinePrice> ProductChecks::answerIn(const State& state, const QString& side) {
  // Copied out by value: a copy through the map's iterator makes an
  // optimising GCC warn of strings used uninitialized.
  if (!state.answers.contains(side)) return std::nullopt;
  OnlinePrice answer = state.answers.value(side);
  // Community answers never fill in product details, VAT or ID checks.
  if (side == kCommunitySide) answer.details.reset();
  return answer;
}

QList<QString> ProductChecks::knownIn() const {
  QList<QString> known;
  for (const QString& side : _state->asked) {
    const std::optional<OnlinePrice> answer = answerOf(side);
    if (answer && answer->knowsProduct()) known << side;
  }
  return known;
}

bool ProductChecks::found() const { return !busy() && !knownIn().isEmpty(); }

std::optional<QString> ProductChecks::chip() const {
  if (busy()) return QStringLiteral("Checking…");
  if (!_state->source) return std::nullopt;
  const QList<QString> known = knownIn();
  if (known.isEmpty()) return QStringLiteral("Not found online");
  // As a chip tag the online catalogue is never named.
  if (known.size() == 1) return known.first() == kOnlineSide ? QString() : catalogueTitle(known.first());
  return QStringLiteral("Found in ") + QString::number(known.size()) + QStringLiteral(" catalogues");
}

std::set<BothRow>& ProductChecks::shownRuleRows() { return _state->shownRules; }
