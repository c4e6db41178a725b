/*
 * Filters the given slides down to those that can be shown and steps through them on a timer.
 * _advance moves to the next slide, while _recheck looks every 5 seconds for waiting files. Both
 * are single-shot, so schedule() has to run after each change of slide or list to arm them again.
 * QML reads the current slide through slideChanged and reports a finished video back through
 * slideDone().
 */
#include "features/customer_display/presentation/slideshow_controller.h"

#include <algorithm>
#include <chrono>

#include "features/customer_display/presentation/slide_view_facts.h"

using namespace std::chrono_literals;

SlideshowController::SlideshowController(bool compact, QObject* parent) : QObject(parent), _compact(compact) {
  _advance.setSingleShot(true);
  _recheck.setSingleShot(true);
  connect(&_advance, &SeamTimer::timeout, this, &SlideshowController::advance);
  connect(&_recheck, &SeamTimer::timeout, this, &SlideshowController::recheck);
}

void SlideshowController::setSlides(const QList<Slide>& slides, BannerAnimation animation,
                                    const QColor& displayColour) {
  _slides = slides;
  _animation = animation;
  _colour = displayColour;
  _shown = shownSlides();
  // The place in the show is kept while it still exists in the new list; otherwise the show
  // restarts at the first slide.
  if (_position >= _shown.size()) _position = 0;
  schedule();
  emit slideChanged();
}

void SlideshowController::stop() {
  _advance.stop();
  _recheck.stop();
}

QList<Slide> SlideshowController::shownSlides() const {
  QList<Slide> shown;
  for (const Slide& slide : _slides) {
    if (!slide.finished() && slideReady(slide)) shown.append(slide);
  }
  return shown;
}

QString SlideshowController::slideKey() const {
  // At least 1, so that an empty list does not divide by zero.
  const int count = std::max<int>(1, static_cast<int>(_shown.size()));
  return QStringLiteral("at-%1-%2").arg(_position % count).arg(_replays);
}

QVariantMap SlideshowController::slideFacts() const {
  if (_shown.isEmpty()) return {};
  return slideViewFacts(_shown.at(_position % _shown.size()), _colour, _compact);
}

void SlideshowController::schedule() {
  // Clearing both timers first means no old timeout can cut the newly scheduled slide short.
  stop();
  // A slide still waiting for its file is looked at again shortly.
  const bool waiting = std::any_of(_slides.begin(), _slides.end(),
                                   [](const Slide& slide) { return !slide.finished() && !slideReady(slide); });
  if (waiting) _recheck.start(5s);
  if (_shown.isEmpty()) return;
  const Slide& current = _shown.at(_position % _shown.size());
  const bool video = playsAsVideo(current);
  // A single still slide has nothing to change to, so it stays up without a timer; a single video
  // needs one to be replayed.
  if (_shown.size() == 1 && !video) return;
  // A video's player normally ends it sooner through slideDone.
  _advance.start(video ? Millis(120s) : Millis(std::chrono::seconds(std::max<std::int64_t>(1, current.seconds))));
}

void SlideshowController::advance() {
  if (_shown.size() < 2) {
    // With one slide the position cannot change, so the replay count makes the new key: "at-0-0"
    // becomes "at-0-1" and QML sees a new slide.
    ++_replays;
  } else {
    _position = (_position + 1) % static_cast<int>(_shown.size());
  }
  schedule();
  emit slideChanged();
}

void SlideshowController::recheck() {
  const QList<Slide> shown = shownSlides();
  if (shown.size() != _shown.size()) {
    _shown = shown;
    if (_position >= _shown.size()) _position = 0;
    // This also starts the current slide's time anew.
    schedule();
    emit slideChanged();
    return;
  }
  // The current slide keeps its time; only the look-out goes on.
  _recheck.start(5s);
}

void SlideshowController::slideDone(const QString& slideKey) {
  // If the timer has already moved the show on, a late report from the old video carries an old
  // key and must not skip the new slide.
  if (slideKey != this->slideKey()) return;
  advance();
}
