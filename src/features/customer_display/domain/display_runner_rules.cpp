/*
 * Walks a display message's slides to list the media they point at, and builds the fixed snapshot
 * and data for a display test. The list follows slide order and keeps duplicates, so a picture
 * used on two slides is listed twice.
 */
#include "features/customer_display/domain/display_runner_rules.h"

namespace {

void addIfPresent(QStringList& into, const std::optional<QString>& address) {
  if (address) into.append(*address);
}

void addSlides(QStringList& into, const QList<Slide>& slides) {
  for (const Slide& slide : slides) {
    addIfPresent(into, slide.mediaUrl);
    // A slide without a template has no pictures or groups to visit, and its own media address is
    // already taken.
    if (!slide.templateData) continue;
    for (const std::optional<QString>& picture : slide.templateData->pictures) addIfPresent(into, picture);
    for (const TemplateGroup& group : slide.templateData->groups) addIfPresent(into, group.picture);
  }
}

}  // namespace

QStringList displayMediaAddresses(const DisplayData& data) {
  QStringList addresses;
  addSlides(addresses, data.idle);
  addSlides(addresses, data.sale);
  return addresses;
}

DisplaySnapshot displayTestSnapshot() {
  DisplaySnapshot thanks;
  thanks.phase = DisplayPhase::thanks;
  return thanks;
}

DisplayData displayTestData(const DisplayData& data) {
  DisplayData test;
  // Of the shop's settings only the palette is carried over. Sixty seconds is also the longest
  // thank-you that CustomerDisplayViewController allows, as it clamps the period.
  test.settings = TillDisplaySettings{.showSavings = true,
                                      .palette = data.settings.palette,
                                      .saleBanners = BannerPosition::right,
                                      .thankYou = QStringLiteral("Customer display"),
                                      .thankYouSeconds = 60,
                                      .thankYouQr = true,
                                      .idlePromotions = true,
                                      .idleSeconds = 8};
  test.colour = data.colour;
  test.businessName = data.businessName;
  test.idleAnimation = BannerAnimation::fade;
  test.saleAnimation = BannerAnimation::fade;
  return test;
}
