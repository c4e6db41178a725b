// Receipt logos on disk and as printer rasters: hashed file names that stay in
// their folder, saved copies that outlive a restart, tidying, the caps that keep
// a hostile picture from being decoded, and the one-bit raster itself.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "core/hardware/printer/logo_cache.h"
#include "keelson/errors.h"
#include "keelson/platform/app_folders.h"
#include "support/temp_app_folder.h"

namespace {

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray whitePng(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(255);
  return png(image);
}

// The 8-byte signature and a header chunk claiming the given size, with no
// picture data behind it.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  QByteArray chunk("IHDR");
  for (const quint32 value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      chunk.append(char((value >> shift) & 0xff));
    }
  }
  chunk.append(QByteArray::fromHex("0800000000"));  // 8-bit grey, no interlace
  quint32 crc = 0xffffffffU;
  for (const char c : chunk) {
    crc ^= quint8(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
    }
  }
  crc ^= 0xffffffffU;
  QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray::fromHex("0000000d") + chunk;
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.append(char((crc >> shift) & 0xff));
  }
  return bytes;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

}  // namespace

class TestLogoCache : public QObject {
  Q_OBJECT

 private slots:
  void fileNameIsTheHashOfTheAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString() << QStringLiteral("cbf29ce484222325.img");
    QTest::newRow("top bit set") << QStringLiteral("a") << QStringLiteral("af63dc4c8601ec8c.img");
    QTest::newRow("web address") << QStringLiteral("https://cdn.example.com/logo.png")
                                 << QStringLiteral("7f868e51fb7ca39d.img");
    QTest::newRow("climbs folders") << QStringLiteral("../../etc/passwd") << QStringLiteral("2bef2c0bbbdefdfa.img");
    QTest::newRow("accent") << QStringLiteral("caf\u00e9") << QStringLiteral("b538f990e85962dc.img");
    // Outside the basic plane: hashed as its two UTF-16 units.
    QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\xA7\xBE") << QStringLiteral("e5e4ca0a24139dad.img");
  }

  void fileNameIsTheHashOfTheAddress() {
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(logoFileName(address), name);
  }

  void savedLogoIsReadBackAfterARestart() {
    TempAppFolder app;
    const QString address = QStringLiteral("https://cdn.example.com/logo.png");
    const QByteArray bytes = whitePng(20, 10);
    {
      LogoCache before;
      QVERIFY(before.store(address, bytes));
    }
    const QString folder = QDir(app.path()).filePath(QStringLiteral("receipt-logos"));
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("7f868e51fb7ca39d.img")});

    LogoCache after;
    QCOMPARE(after.saved(address), std::optional<QByteArray>(bytes));
    QCOMPARE(after.saved(QStringLiteral("https://cdn.example.com/other.png")), std::nullopt);
  }

  void emptySavedFileCountsAsNotSaved() {
    QTemporaryDir dir;
    const DiskLogos disk(dir.path());
    QFile empty(dir.filePath(logoFileName(QStringLiteral("x"))));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(disk.read(QStringLiteral("x")), std::nullopt);
  }

  void unreadableSavedCopyGivesNoneAndIsReported() {
    QTemporaryDir dir;
    // A folder where the file should be cannot be read as a picture file.
    QVERIFY(QDir(dir.path()).mkpath(logoFileName(QStringLiteral("x"))));
    LogoCache cache{DiskLogos(dir.path())};
    QCOMPARE(cache.saved(QStringLiteral("x")), std::nullopt);
    QVERIFY(!recentErrors().isEmpty());
    QVERIFY(recentErrors().constLast().contains(QStringLiteral("receipt logo (saved copy)")));
  }

  void tidyingKeepsOnlyTheNamedLogos() {
    QTemporaryDir dir;
    LogoCache cache{DiskLogos(dir.path())};
    const QByteArray bytes = whitePng(4, 4);
    QVERIFY(cache.store(QStringLiteral("a"), bytes));
    QVERIFY(cache.store(QStringLiteral("b"), bytes));
    QFile stray(dir.filePath(logoFileName(QStringLiteral("c")) + QStringLiteral(".part")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("half");
    stray.close();

    cache.tidy({});
    QCOMPARE(filesIn(dir.path()).size(), 3);

    cache.tidy({QStringLiteral("a")});
    QCOMPARE(filesIn(dir.path()), QStringList{logoFileName(QStringLiteral("a"))});
    QCOMPARE(cache.saved(QStringLiteral("b")), std::nullopt);
    QCOMPARE(cache.saved(QStringLiteral("a")), std::optional<QByteArray>(bytes));
  }

  void picturesAreCheckedBeforeKeeping_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    const QByteArray small = whitePng(8, 8);
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("<html>gone</html>") << false;
    QTest::newRow("small picture") << small << true;
    QTest::newRow("exactly 2 MiB") << small + QByteArray(kMaxLogoBytes - small.size(), '\0') << true;
    QTest::newRow("a byte over 2 MiB") << small + QByteArray(kMaxLogoBytes - small.size() + 1, '\0') << false;
    // Headers claiming more pixels than the cap: one without data behind it,
    // one a real picture that would decode (25 million grey pixels in a few
    // kilobytes) were its size not read from the header first.
    QTest::newRow("huge header") << pngHeaderOnly(100000, 100000) << false;
    QTest::newRow("over the pixel cap") << whitePng(5000, 5000) << false;
  }

  void picturesAreCheckedBeforeKeeping() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    LogoCache cache{DiskLogos(dir.path())};
    QCOMPARE(cache.store(QStringLiteral("a"), bytes), usable);
    QCOMPARE(cache.saved(QStringLiteral("a")).has_value(), usable);
    QCOMPARE(filesIn(dir.path()).size(), usable ? 1 : 0);
    QCOMPARE(toRaster(bytes, 576).has_value(), usable);
  }

  void rasterFitsThePaper_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("rasterHeight");
    QTest::addColumn<int>("widthBytes");
    QTest::newRow("square, 80 mm") << 1000 << 1000 << 576 << 192 << 24;
    QTest::newRow("square, 58 mm") << 1000 << 1000 << 384 << 128 << 16;
    QTest::newRow("small is not enlarged") << 100 << 50 << 576 << 50 << 13;
    QTest::newRow("banner") << 2000 << 10 << 576 << 2 << 44;
    QTest::newRow("one dot") << 1 << 1 << 576 << 1 << 1;
  }

  void rasterFitsThePaper() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dots);
    QFETCH(int, rasterHeight);
    QFETCH(int, widthBytes);
    const std::optional<Raster> raster = toRaster(whitePng(width, height), dots);
    QVERIFY(raster);
    QCOMPARE(raster->height, rasterHeight);
    QCOMPARE(raster->widthBytes, widthBytes);
    QCOMPARE(raster->bits.size(), qsizetype(rasterHeight) * widthBytes);
    QCOMPARE(raster->bits.count('\0'), raster->bits.size());
  }

  void rasterSetsDarkDotsOverWhite() {
    // Row 0: black, white, transparent black, grey just under and just over
    // half, black at 40 % and 60 % cover, white, white, black (the ninth dot,
    // the top bit of the second byte).
    QImage image(10, 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 0, qRgba(120, 120, 120, 255));
    image.setPixel(4, 0, qRgba(135, 135, 135, 255));
    image.setPixel(5, 0, qRgba(0, 0, 0, 102));
    image.setPixel(6, 0, qRgba(0, 0, 0, 153));
    image.setPixel(8, 0, qRgba(0, 0, 0, 255));
    // Row 1: pure red is dark (0.299), pure green is light (0.587).
    image.setPixel(0, 1, qRgba(255, 0, 0, 255));
    image.setPixel(1, 1, qRgba(0, 255, 0, 255));
    image.setPixel(9, 1, qRgba(0, 0, 255, 255));

    const std::optional<Raster> raster = toRaster(png(image), 576);
    QVERIFY(raster);
    QCOMPARE(raster->height, 2);
    QCOMPARE(raster->widthBytes, 2);
    QCOMPARE(raster->bits, QByteArray::fromHex("9280"
                                               "8040"));
  }

  void logoRasterIsMadeFromTheSavedCopyAndKept() {
    QTemporaryDir dir;
    // No network here: downloads are recorded and fail.
    auto asked = std::make_shared<QStringList>();
    LogoCache cache{DiskLogos(dir.path()), [asked](QString address) -> QCoro::Task<QByteArray> {
                      asked->append(address);
                      throw std::runtime_error("offline");
                      co_return QByteArray();
                    }};
    LogoRaster rasters(cache);
    const QString address = QStringLiteral("https://cdn.example.com/logo.png");
    QCOMPARE(rasters.get(address, 576), std::nullopt);
    QCOMPARE(*asked, QStringList{address});

    QImage black(16, 1, QImage::Format_Grayscale8);
    black.fill(0);
    QVERIFY(cache.store(address, png(black)));
    const Raster expected{QByteArray::fromHex("ffff"), 1, 2};
    QCOMPARE(rasters.get(address, 576), std::optional<Raster>(expected));

    // Once made, the raster no longer needs the saved copy.
    cache.tidy({QStringLiteral("another")});
    QCOMPARE(cache.saved(address), std::nullopt);
    QCOMPARE(rasters.get(address, 576), std::optional<Raster>(expected));
    QCOMPARE(rasters.get(address, 384), std::nullopt);
  }
};

QTEST_MAIN(TestLogoCache)
#include "tst_logo_cache.moc"
