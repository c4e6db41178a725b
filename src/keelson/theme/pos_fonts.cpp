/*
 * Registers the font files under :/fonts with Qt once per process and keeps the outcome. The
 * receipt check runs that registration first, then looks for its two weights. Both answers are
 * cached until exit, failures included.
 */
#include "keelson/theme/pos_fonts.h"

#include "keelson/errors.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFonts, "till.fonts")

struct Registration {
  bool done = false;
  bool allLoaded = false;
};

Registration& registration() {
  static Registration state;
  return state;
}

bool hasStyle(const QString& family, int weight) {
  const QStringList styles = QFontDatabase::styles(family);
  for (const QString& style : styles) {
    // Weights must match exactly; a family with no styles gives false.
    if (QFontDatabase::weight(family, style) == weight) return true;
  }
  return false;
}
}  // namespace

bool useBundledFonts() {
  Registration& state = registration();
  if (state.done) return state.allLoaded;
  // Set before the work, so a failed registration isn't tried again.
  state.done = true;
  state.allLoaded = true;
  int count = 0;
  QDirIterator files(QStringLiteral(":/fonts"), QDir::Files);
  while (files.hasNext()) {
    const QString path = files.next();
    ++count;
    if (QFontDatabase::addApplicationFont(path) < 0) {
      state.allLoaded = false;
      qCWarning(lcFonts, "could not register the face %s", qPrintable(path));
    }
  }
  if (count == 0) {
    // No file means no failed face, so the flag needs clearing here.
    state.allLoaded = false;
    qCWarning(lcFonts, "no bundled faces in the application's resources");
  }
  // Skipped without a QGuiApplication, and later calls return early, so create the application
  // first.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QFont font(kInterfaceFamily);
    font.setPixelSize(15);
    QGuiApplication::setFont(font);
  }
  return state.allLoaded;
}

bool receiptFontReady() {
  useBundledFonts();
  static const bool ready = [] {
    const bool both = hasStyle(kReceiptFamily, 500) && hasStyle(kReceiptFamily, 700);
    if (!both) {
      reportError(kReceiptFamily + QStringLiteral(" is missing a weight"), currentStack(),
                  QStringLiteral("load the receipt font"));
    }
    return both;
  }();
  return ready;
}
