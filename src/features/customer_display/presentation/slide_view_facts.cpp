/*
 * Translates a slide into a flat map that QML can draw from without deciding anything itself.
 * slideViewFacts() picks a mode from the slide's kind and what it carries, fills in the fields of
 * that mode and returns. Whether a video is played, and where a picture comes from, depends on the
 * display hooks at the moment of the call, so the same slide can give different facts later.
 */
#include "features/customer_display/presentation/slide_view_facts.h"

#include <QJsonDocument>
#include <QUrl>

#include "features/customer_display/data/display_hooks.h"
#include "keelson/theme/key_colours.h"

namespace {

// Goes by way of JSON text: the value is written out and parsed again by Qt, which yields the
// nested maps and lists QML can read.
QVariant variantOf(const OrderedJson& json) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).toVariant();
}

}  // namespace

bool playsAsVideo(const Slide& slide) {
  return slide.kind == SlideKind::video && !displayHooks().displayVideoBuilder.isEmpty();
}

bool slideReady(const Slide& slide) {
  if (!playsAsVideo(slide)) return true;
  const DisplayHooks& hooks = displayHooks();
  // A played video without an address, or without a hook to ask about its file, is never ready and
  // so stays out of the show.
  return slide.mediaUrl && !slide.mediaUrl->isEmpty() && hooks.displayVideoReady &&
         hooks.displayVideoReady(*slide.mediaUrl);
}

QString untilText(const QDate& end) {
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // month() counts from 1 and the table from 0, so March (3) reads index 2; the date must be
  // valid.
  return QStringLiteral("UNTIL %1 %2").arg(end.day()).arg(QLatin1String(months[end.month() - 1]));
}

QString pictureSourceOf(const QString& address) {
  const DisplayHooks& hooks = displayHooks();
  if (hooks.displayPictureSource && hooks.displayPictureSource(address)) {
    // The encoding also covers slashes (%2F) and question marks, so the address stays one piece
    // within the image URL; the picture provider decodes it again.
    return QStringLiteral("image://%1/%2")
        .arg(kDisplayPictureProvider, QString::fromLatin1(QUrl::toPercentEncoding(address)));
  }
  // Not cached yet: from the web, and only over https (the display process's
  // network caps what it downloads); any other address shows the placeholder.
  const QUrl url(address);
  // An http or file address therefore gives an empty source.
  return url.isValid() && url.scheme() == QLatin1String("https") ? address : QString();
}

QVariantMap slideViewFacts(const Slide& slide, const QColor& displayColour, bool compact) {
  QVariantMap facts;
  const QString title = slide.title();
  // The title is set in every mode; most other keys exist just in some, so a reader has to look at
  // "mode" first.
  facts[QStringLiteral("title")] = title;
  const QColor background = slide.shownOn(displayColour);
  // A promotion lacking either its template or its data falls through to the words mode at the
  // end.
  if (slide.kind == SlideKind::promotion && slide.displayTemplate && slide.templateData) {
    facts[QStringLiteral("mode")] = QStringLiteral("template");
    facts[QStringLiteral("template")] = key(*slide.displayTemplate);
    facts[QStringLiteral("data")] = variantOf(slide.templateData->toJson());
    facts[QStringLiteral("background")] = background;
    return facts;
  }
  if (slide.kind == SlideKind::image) {
    facts[QStringLiteral("mode")] = QStringLiteral("image");
    const QString address = slide.mediaUrl.value_or(QString());
    facts[QStringLiteral("source")] = address.isEmpty() ? QString() : pictureSourceOf(address);
    // The shop's own pictures are shown whole; stock pictures fill the slide.
    facts[QStringLiteral("whole")] = slide.own;
    return facts;
  }
  if (slide.kind == SlideKind::video) {
    const bool plays = playsAsVideo(slide);
    // The address and player are filled in for the placeholder too, so the mode alone tells
    // whether to play.
    facts[QStringLiteral("mode")] = plays ? QStringLiteral("video") : QStringLiteral("video-placeholder");
    facts[QStringLiteral("address")] = slide.mediaUrl.value_or(QString());
    facts[QStringLiteral("player")] = displayHooks().displayVideoBuilder;
    facts[QStringLiteral("note")] = QStringLiteral("Video · plays without sound");
    return facts;
  }
  // Compact halves the sizes and spacing alike: the margin goes from 72 to 36 and the headline
  // from 76 to 38, before the slide's own headline factor.
  const double a = compact ? 0.5 : 1.0;
  facts[QStringLiteral("mode")] = QStringLiteral("words");
  facts[QStringLiteral("background")] = background;
  // The ink is worked out from the background actually used, so the two have to be set from the
  // same colour.
  facts[QStringLiteral("ink")] = textOn(background);
  facts[QStringLiteral("margin")] = 72 * a;
  facts[QStringLiteral("until")] =
      slide.kind == SlideKind::promotion && slide.endsAt ? untilText(slide.endsAt->date()) : QString();
  facts[QStringLiteral("untilSize")] = 22 * a;
  facts[QStringLiteral("headline")] = slide.headline.value_or(QString());
  facts[QStringLiteral("headlineSize")] = 76 * a * factorOf(slide.headlineSize);
  facts[QStringLiteral("body")] = slide.body.value_or(QString());
  facts[QStringLiteral("bodySize")] = 32 * a;
  facts[QStringLiteral("gap")] = 12 * a;
  facts[QStringLiteral("position")] = key(slide.textPosition);
  facts[QStringLiteral("centred")] = slide.textAlign == TextLineUp::centre;
  return facts;
}
