// The shop's customer display settings, and what the display shows besides
// the sale: the shop's colour and name and its idle and sale slides. Both are
// read from the shop's rows by the till and sent whole in every display
// message; until they are read the till uses the defaults here.
//
// Neither has value equality: the till sends the newest copy it has, and a
// comparison would only hide a re-read.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/customer_display/slide.h"
#include "keelson/customer_display/slide_look.h"
#include "keelson/theme/pos_color.h"

struct TillDisplaySettings {
  // Show the saving rows and the amount saved.
  bool showSavings = true;
  PosPalette palette = PosPalette::light;
  // Where promotion banners stand beside the basket; none for no banners.
  BannerPosition saleBanners = BannerPosition::right;
  // The shop's own thank-you words; none for the standard ones.
  std::optional<QString> thankYou;
  std::int64_t thankYouSeconds = 5;
  // Show the receipt QR code on the thank-you screen.
  bool thankYouQr = true;
  // Running promotions become idle slides. Used when the till reads the
  // display data; not sent to the display.
  bool idlePromotions = true;
  // Seconds each promotion idle slide shows; also not sent.
  std::int64_t idleSeconds = 8;
};

struct DisplayData {
  TillDisplaySettings settings;
  QColor colour = defaultDisplayColour();
  QString businessName;
  QList<Slide> idle;
  BannerAnimation idleAnimation = BannerAnimation::fade;
  QList<Slide> sale;
  BannerAnimation saleAnimation = BannerAnimation::fade;
};
