/*
 * Writes a sample page for one printer profile: a title and time, sections on the profile's
 * settings, the status, the connection and the till, then samples of alignment, style, width,
 * characters and symbols. A small helper holds the builder and the line width and lays out
 * headings, rows and sections. The page function also writes to that same builder directly, and
 * alignment and size carry over to the lines that follow, so the order of the calls shapes the
 * page.
 */
#include "core/hardware/printer/test_page_bytes.h"

#include "core/hardware/printer/escpos_builder.h"
#include "core/net/app_version.h"

namespace {

class TestPage {
 public:
  explicit TestPage(const PrinterProfile& profile) : builder(profile), _cols(profile.columns) {}

  void heading(const QString& text) {
    builder.bold(true);
    builder.line(text);
    builder.bold(false);
  }

  // The label and value at the two edges, always at least one space apart.
  void row(const QString& label, const QString& value) {
    // The value is cut so that the label and one space still fit. On 42 columns "Model" leaves 42
    // - 5 - 1 = 36 characters for the value, and a 29-character name is pushed to the right edge
    // by 8 spaces. A label as long as the line leaves no value at all.
    const QString shown = value.left(std::max<qsizetype>(0, _cols - label.size() - 1));
    const qsizetype spaces = std::max<qsizetype>(1, _cols - label.size() - shown.size());
    builder.line(label + QString(spaces, QLatin1Char(' ')) + shown);
  }

  void section(const QString& title) {
    builder.line(QString(_cols, QLatin1Char('*')));
    heading(title);
    builder.line(QString(_cols, QLatin1Char('-')));
  }

  [[nodiscard]] int cols() const { return _cols; }

  EscPosBuilder builder;

 private:
  int _cols;
};

}  // namespace

QByteArray testPageBytes(const PrinterProfile& profile, const QDateTime& now, const QString& connection,
                         const std::optional<DeviceStatus>& status, const std::optional<QString>& tillLine) {
  TestPage page(profile);
  EscPosBuilder& b = page.builder;
  const int cols = page.cols();
  b.init();

  b.align(1);
  b.size({.width = 2, .height = 2});
  page.heading(QStringLiteral("Test page"));
  b.size();
  b.line();
  // An ISO date and time is 19 characters to the second, as in 2026-12-18T09:30:00; the cut drops
  // a "Z" or an offset after it.
  b.line(now.toString(Qt::ISODate).left(19).replace(QLatin1Char('T'), QLatin1Char(' ')));

  b.align(0);
  page.section(QStringLiteral("PRINTER"));
  page.row(QStringLiteral("Model"), profile.name);
  page.row(QStringLiteral("Paper"), QString::number(profile.paperMm) + QStringLiteral(" mm"));
  page.row(QStringLiteral("Characters"), QString::number(cols) + QStringLiteral(" per line"));
  page.row(QStringLiteral("Font"), profile.smallFont ? QStringLiteral("B (small)") : QStringLiteral("A"));
  page.row(QStringLiteral("Code page"),
           QStringLiteral("Windows-1252 (ESC t ") + QString::number(profile.codePage) + QLatin1Char(')'));
  page.row(QStringLiteral("Cutter"),
           QStringLiteral("Partial cut, feeds ") + QString::number(profile.cutFeedLines) + QStringLiteral(" lines"));
  page.row(QStringLiteral("Cash drawer"),
           QStringLiteral("Pin 2 · %1 / %2 ms").arg(profile.pulseOnMs).arg(profile.pulseOffMs));
  page.row(QStringLiteral("Status read-back"), profile.statusReadBack ? QStringLiteral("Yes") : QStringLiteral("No"));

  page.section(QStringLiteral("RIGHT NOW"));
  // Having no status at all differs from a status without a drawer reading, which shows as "Not
  // known" below.
  if (!status) {
    page.row(QStringLiteral("Status"), QStringLiteral("Not read"));
  } else {
    page.row(QStringLiteral("Status"), status->message);
    page.row(QStringLiteral("Drawer sensor"), !status->drawerPin   ? QStringLiteral("Not known")
                                              : *status->drawerPin ? QStringLiteral("Open")
                                                                   : QStringLiteral("Closed"));
  }

  page.section(QStringLiteral("CONNECTION"));
  page.row(QStringLiteral("Connected by"), connection);

  page.section(QStringLiteral("TILL"));
  if (tillLine) page.row(QStringLiteral("Till"), *tillLine);
  page.row(QStringLiteral("Version"), appVersionText());

  page.section(QStringLiteral("CHECKS"));
  b.line(QStringLiteral("Left"));
  b.align(1);
  b.line(QStringLiteral("Centre"));
  b.align(2);
  b.line(QStringLiteral("Right"));
  b.align(0);
  page.heading(QStringLiteral("Bold"));
  b.size({.width = 2, .height = 1});
  b.line(QStringLiteral("Wide"));
  b.size({.width = 1, .height = 2});
  b.line(QStringLiteral("Tall"));
  b.size({.width = 2, .height = 2});
  b.line(QStringLiteral("Large"));
  b.size();
  b.line();
  b.line(QStringLiteral("Full width, both edges must show:"));
  // The two bars and cols - 2 signs fill the line exactly: 46 signs on 48 columns. A bar that is
  // missing or wraps to the next line shows that the column count does not suit the printer.
  b.line(QLatin1Char('|') + QString(std::max(0, cols - 2), QLatin1Char('=')) + QLatin1Char('|'));
  QString digits;
  // The digits run from 0 to 9 over and over, so the last one is 7 on 48 columns and 1 on 42.
  for (int i = 0; i < cols; ++i) digits += QChar(u'0' + i % 10);
  b.line(digits);
  b.line();
  // These accented letters and signs are not ASCII, so they come out right only when the printer's
  // code page matches the bytes sent.
  b.line(QStringLiteral("£ € ’ “ ” – · ×  é è ü ñ"));

  b.align(1);
  b.line();
  b.line(QStringLiteral("Code 128"));
  b.code128(QString::fromLatin1(kTestPageNumber));
  b.line();
  b.line(QStringLiteral("Code 39"));
  b.code39(QStringLiteral("TEST39"));
  b.line();
  b.line(QStringLiteral("QR code"));
  b.qr(QString::fromLatin1(kTestPageLink));
  b.line();
  b.line(QStringLiteral("If you can read this, it works."));
  b.cut();
  return b.bytes();
}
