/*
 * Turns the text of an update feed into one FeedItem, and compares and words version strings.
 * parseAppcast finds the first enclosure tag and its attributes by pattern, then has
 * installerFileName choose a local name from the address and the version. The version functions
 * share the form "1.8.0+215", numeric parts before the plus and a build after it. Unusable text
 * ends as none, 0 or a substitute name.
 */
#include "features/support/updates/update_feed.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

// One pass, left to right: what decoding produced is never decoded again.
QString decodedValue(const QString& value) {
  // So "&amp;lt;" comes out as the text "&lt;", not as "<". An ampersand that starts none of these
  // four, as in "&#38;", is copied as it stands.
  static const std::pair<QLatin1StringView, QChar> entities[] = {
      {QLatin1StringView("&amp;"), QLatin1Char('&')},
      {QLatin1StringView("&quot;"), QLatin1Char('"')},
      {QLatin1StringView("&lt;"), QLatin1Char('<')},
      {QLatin1StringView("&gt;"), QLatin1Char('>')},
  };
  QString out;
  out.reserve(value.size());
  for (qsizetype at = 0; at < value.size();) {
    bool replaced = false;
    if (value.at(at) == QLatin1Char('&')) {
      for (const auto& [entity, character] : entities) {
        if (QStringView(value).mid(at).startsWith(entity)) {
          out += character;
          at += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += value.at(at++);
  }
  return out;
}

struct Parts {
  QList<qint64> components;
  qint64 build = 0;
};

// Text that is no whole number, or does not fit 64 bits, counts as 0: "0-beta" compares like "0".
qint64 wholeOr0(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

// "1.8.0+215" gives components 1, 8, 0 and build 215. Splitting yields at least one piece, so
// at(0) holds even for an empty version.
Parts partsOf(const QString& version) {
  const QStringList pieces = version.split(QLatin1Char('+'));
  Parts parts;
  for (const QString& component : pieces.at(0).split(QLatin1Char('.'))) parts.components.append(wholeOr0(component));
  if (pieces.size() > 1) parts.build = wholeOr0(pieces.at(1));
  return parts;
}

// A name that stays one file inside the updates folder on every system the
// till runs on: no separator, no parent or current folder, no drive, no
// control character.
bool safeFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.contains(QLatin1String(".."))) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

}  // namespace

std::optional<FeedItem> parseAppcast(const QString& feed) {
  // The tag ends at the first ">", even one inside a quoted value. The lazy match keeps a closing
  // slash out of the captured attributes.
  static const QRegularExpression enclosure(QStringLiteral("<enclosure\\b([^>]*?)/?>"));
  static const QRegularExpression attribute(QStringLiteral("([A-Za-z0-9_:.\\-]+)\\s*=\\s*\"([^\"]*)\""));
  const QRegularExpressionMatch found = enclosure.match(feed);
  if (!found.hasMatch()) return std::nullopt;

  std::map<QString, QString> values;
  auto each = attribute.globalMatch(found.captured(1));
  while (each.hasNext()) {
    const QRegularExpressionMatch one = each.next();
    values[one.captured(1)] = decodedValue(one.captured(2));
  }
  const auto value = [&values](const char* name) {
    const auto at = values.find(QString::fromLatin1(name));
    return at == values.end() ? QString() : at->second;
  };

  FeedItem item;
  item.url = value("url");
  item.version = value("sparkle:version");
  item.dsaSignature = value("sparkle:dsaSignature");
  // The lookup gives empty text for an absent attribute, so absent and empty are refused alike.
  if (item.url.isEmpty() || item.version.isEmpty() || item.dsaSignature.isEmpty()) return std::nullopt;
  const QUrl address(item.url);
  if (!address.isValid() || address.scheme().isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 length = value("length").toLongLong(&ok);
  item.length = ok ? length : 0;
  item.fileName = installerFileName(item.url, item.version);
  return item;
}

bool isNewerVersion(const QString& version, const QString& own) {
  const Parts feed = partsOf(version);
  const Parts mine = partsOf(own);
  const qsizetype longest = std::max(feed.components.size(), mine.components.size());
  for (qsizetype at = 0; at < longest; ++at) {
    // "1.10.0" beats "1.9.3" because 10 and 9 are compared as numbers; "1.8" and "1.8.0" tie,
    // leaving the build to decide.
    const qint64 theirs = feed.components.value(at, 0);
    const qint64 ours = mine.components.value(at, 0);
    if (theirs != ours) return theirs > ours;
  }
  return feed.build > mine.build;
}

QString versionName(const QString& version) { return version.section(QLatin1Char('+'), 0, 0); }

QString versionLabel(const QString& version, const QString& own) {
  const QString name = versionName(version);
  const QString build = version.section(QLatin1Char('+'), 1, 1);
  // "1.8.0+216" reads "1.8.0 (build 216)" when own is "1.8.0+215", but "1.8.0" when own is
  // "1.7.0+200".
  if (name == versionName(own) && !build.isEmpty()) return name + QStringLiteral(" (build ") + build + u')';
  return name;
}

QString installerFileName(const QString& url, const QString& version) {
  const QUrl address(url);
  if (address.isValid()) {
    // Split while still encoded, so that an encoded slash does not act as a separator:
    // "/files/a%2Fb.exe" ends in "a%2Fb.exe", which decodes to "a/b.exe" and is refused by
    // safeFileName.
    const QStringList segments = address.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty()) {
      const QString name = QUrl::fromPercentEncoding(segments.last().toUtf8());
      if (safeFileName(name)) return name;
    }
  }
  // The version comes from the feed too: anything in it that could leave the
  // folder becomes a hyphen.
  QString fallback = QStringLiteral("Vantrel-Setup-") + version + QStringLiteral(".exe");
  fallback.replace(QLatin1Char('+'), QLatin1Char('-'));
  for (QChar& c : fallback) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
        c.unicode() == 0x7F || c.category() == QChar::Other_Control) {
      c = QLatin1Char('-');
    }
  }
  while (fallback.contains(QLatin1String(".."))) fallback.replace(QLatin1String(".."), QLatin1String("."));
  // The dots are collapsed in a loop because one pass can leave a new pair: "...." becomes "..",
  // and only then ".".
  return fallback;
}
