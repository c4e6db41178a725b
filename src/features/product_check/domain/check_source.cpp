/*
 * Gives each check source its stored name, on-screen words and icon, and turns a stored name back
 * into its source.
 */
#include "features/product_check/domain/check_source.h"

#include "features/product_check/domain/diagnostic_name.h"

QString nameOf(CheckSource source) {
  switch (source) {
    case CheckSource::online:
      return QStringLiteral("online");
    case CheckSource::community:
      return QStringLiteral("community");
    case CheckSource::both:
      return QStringLiteral("both");
  }
  return {};
}

// Calls the two-argument overload from diagnostic_name.h, not itself.
QString diagnosticName(CheckSource source) { return diagnosticName(u"CheckSource", nameOf(source)); }

// Reads names back through nameOf, so the two cannot drift apart. The match is exact, and "Online"
// finds nothing. A source has to be in kCheckSources to be found, and changing a word in nameOf
// makes names already stored unreadable.
std::optional<CheckSource> checkSourceNamed(const QString& name) {
  for (const CheckSource source : kCheckSources) {
    if (nameOf(source) == name) return source;
  }
  return std::nullopt;
}

QString labelOf(CheckSource source) {
  switch (source) {
    case CheckSource::online:
      return QStringLiteral("Check online");
    case CheckSource::community:
      return QStringLiteral("Check community");
    case CheckSource::both:
      return QStringLiteral("Check both");
  }
  return {};
}

QString descriptionOf(CheckSource source) {
  switch (source) {
    case CheckSource::online:
      return QStringLiteral("Web lookup of price and details");
    case CheckSource::community:
      return QStringLiteral("Details shared by other Quillmark stores");
    case CheckSource::both:
      return QStringLiteral("Community and online together, compared side by side");
  }
  return {};
}

QString shortLabelOf(CheckSource source) {
  switch (source) {
    case CheckSource::online:
      return QStringLiteral("Online");
    case CheckSource::community:
      return QStringLiteral("Community");
    case CheckSource::both:
      return QStringLiteral("Both");
  }
  return {};
}

QString iconOf(CheckSource source) {
  // Asking both catalogues shares the icon of the online look-up.
  return source == CheckSource::community ? QStringLiteral("groups") : QStringLiteral("public");
}
