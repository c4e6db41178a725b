// The slideshow's timing: which of its slides are shown, which one is on
// screen and for how long, and when a video whose file is still on its way
// is brought in. Used for the idle slides and for the banners beside the
// basket; each appearance starts from the first slide.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "keelson/customer_display/slide.h"
#include "keelson/platform/clock.h"

class SlideshowController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the display view")
  // "at-" + the shown position + "-" + the replay count: a new key is a new slide.
  Q_PROPERTY(QString slideKey READ slideKey NOTIFY slideChanged)
  Q_PROPERTY(bool hasSlide READ hasSlide NOTIFY slideChanged)
  Q_PROPERTY(QVariantMap slide READ slideFacts NOTIFY slideChanged)
  Q_PROPERTY(QString animation READ animation NOTIFY slideChanged)
  Q_PROPERTY(bool compact READ compact CONSTANT)

 public:
  explicit SlideshowController(bool compact, QObject* parent = nullptr);

  // New inputs: the slides, the change animation and the display colour.
  void setSlides(const QList<Slide>& slides, BannerAnimation animation, const QColor& displayColour);
  // Stops both timers, as when the player leaves the screen.
  void stop();

  [[nodiscard]] QString slideKey() const;
  [[nodiscard]] bool hasSlide() const { return !_shown.isEmpty(); }
  [[nodiscard]] QVariantMap slideFacts() const;
  [[nodiscard]] QString animation() const { return key(_animation); }
  [[nodiscard]] bool compact() const { return _compact; }
  [[nodiscard]] int position() const { return _position; }
  [[nodiscard]] int replays() const { return _replays; }
  [[nodiscard]] const QList<Slide>& shown() const { return _shown; }

  // The current slide's video has ended (or given up): the next slide, or
  // the same video again when it is the only one. A key that is no longer
  // on screen changes nothing.
  Q_INVOKABLE void slideDone(const QString& slideKey);

 signals:
  void slideChanged();

 private:
  [[nodiscard]] QList<Slide> shownSlides() const;
  void schedule();
  void advance();
  void recheck();

  const bool _compact;
  QList<Slide> _slides;
  QList<Slide> _shown;
  BannerAnimation _animation = BannerAnimation::fade;
  QColor _colour;
  int _position = 0;
  int _replays = 0;
  SeamTimer _advance;
  SeamTimer _recheck;
};
