// Small display messages for the display's tests: a phase with the settings
// and slides a case needs.
#pragma once

#include <QList>
#include <QString>

#include "keelson/customer_display/display_message.h"

namespace display_fixtures {

inline Slide textSlide(const QString& headline, std::int64_t seconds = 8) {
  Slide slide;
  slide.kind = SlideKind::text;
  slide.headline = headline;
  slide.seconds = seconds;
  return slide;
}

inline DisplayMessage message(DisplayPhase phase, std::int64_t thankYouSeconds = 5, QList<Slide> idle = {}) {
  DisplayMessage message;
  message.snapshot.phase = phase;
  message.data.settings.thankYouSeconds = thankYouSeconds;
  message.data.businessName = QStringLiteral("Corner Stores");
  message.data.idle = std::move(idle);
  if (phase != DisplayPhase::idle) {
    message.snapshot.lines = {{QStringLiteral("Oat milk 1L"), 1, 250, false}};
  }
  if (phase == DisplayPhase::thanks) message.snapshot.qr = QStringLiteral("https://r.example/abc");
  return message;
}

}  // namespace display_fixtures
