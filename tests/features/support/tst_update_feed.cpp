// Reading the update feed, comparing and wording versions, naming the
// installer, and proving an installer by the maker's DSA signature.
#include <QTest>

#include "features/support/updates/update_feed.h"
#include "features/support/updates/update_signature.h"
#include "update_test_keys.h"

using Item = std::optional<FeedItem>;
// Lets QTest carry an optional FeedItem in a data column. The macro has to stand at global scope,
// so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(Item)

namespace {

// The installed version that the comparison and label rows are measured against: components 1.7.0,
// build 211. Changing it shifts the expected results of both tables.
const QString kOwn = QStringLiteral("1.7.0+211");

// The file name is the last parameter but the third field. FeedItem is filled by position and four
// of its fields take a QString, so a changed field order would swap texts without a compile error.
FeedItem itemOf(const char* version, const char* url, qint64 length, const char* signature, const char* fileName) {
  return FeedItem{QString::fromUtf8(version), QString::fromUtf8(url), QString::fromUtf8(fileName), length,
                  QString::fromUtf8(signature)};
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which runs once for each
// row and fetches the columns by name. The signature tests have no table: they make their own keys
// and sign small byte strings instead of real installers.
class TestUpdateFeed : public QObject {
  Q_OBJECT
 private slots:
  // An item needs a url with a scheme, a version and a signature, or the result is an empty
  // optional. The length may be missing or unreadable and then counts as 0.
  void readingTheFeed_data() {
    QTest::addColumn<QString>("feed");
    QTest::addColumn<Item>("expected");
    // The title says 1.8.0 but the expected version is 1.8.0+215, so the version comes from the
    // enclosure's attribute. The url keeps its %20, while the file name taken from it is decoded.
    const QString complete = QStringLiteral(
        "<rss><channel><item><title>1.8.0</title>\n"
        "           <enclosure url=\"https://dl.example.com/tillfront/Setup%201.8.exe\"\n"
        "                      sparkle:version=\"1.8.0+215\" length=\"1234\"\n"
        "                      type=\"application/octet-stream\" sparkle:dsaSignature=\"MC0CFQ==\"/>\n"
        "           </item></channel></rss>");
    QTest::newRow("a self-closing enclosure over several lines")
        << complete
        << Item(itemOf("1.8.0+215", "https://dl.example.com/tillfront/Setup%201.8.exe", 1234,
                       "MC0CFQ==", "Setup 1.8.exe"));
    QTest::newRow("a start tag with its own end tag")
        << QStringLiteral(
               "<enclosure url=\"https://h/a.exe\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"></enclosure>")
        << Item(itemOf("2", "https://h/a.exe", 0, "x", "a.exe"));
    // The first enclosure decides alone. The second one is complete, yet it does not step in for
    // the first.
    QTest::newRow("the first enclosure lacks a signature")
        << QStringLiteral(
               "<enclosure url=\"https://h/a.exe\" sparkle:version=\"2\"/>\n"
               "                             <enclosure url=\"https://h/b.exe\" sparkle:version=\"3\" "
               "sparkle:dsaSignature=\"x\"/>")
        << Item();
    // The element name has to match as a whole, not just by its beginning.
    QTest::newRow("an element named enclosures is none")
        << QStringLiteral("<enclosures url=\"https://h/a.exe\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item();
    QTest::newRow("a capital E is none")
        << QStringLiteral("<Enclosure url=\"https://h/a.exe\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item();
    QTest::newRow("a bare path has no scheme")
        << QStringLiteral("<enclosure url=\"/files/a.exe\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item();
    // An attribute that is present but empty counts as missing.
    QTest::newRow("an empty version")
        << QStringLiteral("<enclosure url=\"https://h/a.exe\" sparkle:version=\"\" sparkle:dsaSignature=\"x\"/>")
        << Item();
    // The single-quoted url is passed over, which leaves the enclosure without one and so without
    // an item.
    QTest::newRow("single quotes are not read")
        << QStringLiteral("<enclosure url='https://h/a.exe' sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item();
    QTest::newRow("the later of two values wins, spaces around the equals sign")
        << QStringLiteral(
               "<enclosure url = \"https://h/a.exe\" sparkle:version=\"2\" sparkle:version=\"3\" "
               "sparkle:dsaSignature=\"x\"/>")
        << Item(itemOf("3", "https://h/a.exe", 0, "x", "a.exe"));
    // The digits in front are not salvaged: 12kB gives 0, not 12, and the item is still kept.
    QTest::newRow("a length that is not a number")
        << QStringLiteral(
               "<enclosure url=\"https://h/a.exe\" length=\"12kB\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item(itemOf("2", "https://h/a.exe", 0, "x", "a.exe"));
    QTest::newRow("an empty length")
        << QStringLiteral(
               "<enclosure url=\"https://h/a.exe\" length=\"\" sparkle:version=\"2\" sparkle:dsaSignature=\"x\"/>")
        << Item(itemOf("2", "https://h/a.exe", 0, "x", "a.exe"));
    // Decoding must be a single pass. In the version, &amp;lt; becomes &lt; and stops there; a
    // second pass would turn it into a less-than sign. &quot; and &gt; are decoded too, while
    // &apos; stays as written.
    QTest::newRow("entities decode once, others stay")
        << QStringLiteral(
               "<enclosure url=\"https://h/a.exe?a=1&amp;b=2\" sparkle:version=\"a&amp;lt;b &quot;&apos;&gt;\" "
               "sparkle:dsaSignature=\"x\"/>")
        << Item(itemOf("a&lt;b \"&apos;>", "https://h/a.exe?a=1&b=2", 0, "x", "a.exe"));
    QTest::newRow("no enclosure") << QStringLiteral("<rss></rss>") << Item();
  }
  void readingTheFeed() {
    QFETCH(QString, feed);
    QFETCH(Item, expected);
    QCOMPARE(parseAppcast(feed), expected);
  }

  // Components are compared as numbers from left to right, and the build matters only when they
  // all tie. The answer is true only for a strictly newer version.
  void comparingVersions_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("next patch") << QStringLiteral("1.7.1") << true;
    QTest::newRow("next build") << QStringLiteral("1.7.0+212") << true;
    // The installed version has no fourth component, which counts as 0, so the 1 here wins.
    QTest::newRow("a fourth component") << QStringLiteral("1.7.0.1") << true;
    QTest::newRow("ten is more than seven") << QStringLiteral("1.10.0") << true;
    // This fits x counting as 0: 1.7.0 then ties with the installed version and build 300 beats
    // 211.
    QTest::newRow("a component that is no number") << QStringLiteral("1.7.x+300") << true;
    QTest::newRow("spaces around the pieces") << QStringLiteral(" 1 . 8 ") << true;
    QTest::newRow("the same") << QStringLiteral("1.7.0+211") << false;
    QTest::newRow("an earlier build") << QStringLiteral("1.7.0+210") << false;
    QTest::newRow("no build") << QStringLiteral("1.7.0") << false;
    QTest::newRow("fewer components") << QStringLiteral("1.7") << false;
    // 6 is below 7 in the second component, so build 999 is never weighed.
    QTest::newRow("an older minor with a later build") << QStringLiteral("1.6.9+999") << false;
    QTest::newRow("a build that is no number") << QStringLiteral("1.7.0+next") << false;
    // Only 211 is read as the build. That ties with the installed version, and a tie is not newer.
    QTest::newRow("pieces after a second plus are ignored") << QStringLiteral("1.7.0+211+9") << false;
  }
  void comparingVersions() {
    QFETCH(QString, version);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(version, kOwn), newer);
  }

  // The name always drops the build. The label adds it only when the name equals the installed
  // one, where the build is all that tells the two apart.
  void theWordsForAVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("another version") << QStringLiteral("1.8.0+215") << QStringLiteral("1.8.0")
                                     << QStringLiteral("1.8.0");
    // Installed is 1.7.0+211, so the label 1.7.0 alone would look like no change; build 215 is
    // therefore spelled out.
    QTest::newRow("another build of this version")
        << QStringLiteral("1.7.0+215") << QStringLiteral("1.7.0") << QStringLiteral("1.7.0 (build 215)");
    QTest::newRow("this version without a build")
        << QStringLiteral("1.7.0") << QStringLiteral("1.7.0") << QStringLiteral("1.7.0");
    QTest::newRow("an empty build") << QStringLiteral("1.7.0+") << QStringLiteral("1.7.0") << QStringLiteral("1.7.0");
  }
  void theWordsForAVersion() {
    QFETCH(QString, version);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QCOMPARE(versionName(version), name);
    QCOMPARE(versionLabel(version, kOwn), label);
  }

  // A name from the feed must stay one file inside the updates folder.
  void theInstallersName_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("percent-decoded") << QStringLiteral("https://h/d/Setup%201.8.exe")
                                     << QStringLiteral("Setup 1.8.exe");
    QTest::newRow("a trailing slash") << QStringLiteral("https://h/d/Setup.exe/") << QStringLiteral("Setup.exe");
    // With no usable name in the url, one is made from the version the test passes: 1.8.0+215
    // gives 1.8.0-215, with the plus turned into a hyphen.
    QTest::newRow("an empty path") << QStringLiteral("https://h") << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    // In the url this is one path segment, but it decodes to ../../evil.exe. The name therefore
    // has to be judged after decoding, not before.
    QTest::newRow("an encoded slash") << QStringLiteral("https://h/d/..%2F..%2Fevil.exe")
                                      << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    QTest::newRow("an encoded backslash")
        << QStringLiteral("https://h/d/..%5C..%5Cevil.exe") << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    // %2E%2E decodes to two dots, which contain no separator and still name the parent folder.
    QTest::newRow("the parent folder") << QStringLiteral("https://h/d/%2E%2E")
                                       << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    // On Windows a name that starts with a letter and a colon refers to a drive, even without a
    // slash.
    QTest::newRow("a drive") << QStringLiteral("https://h/d/C:evil.exe")
                             << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    QTest::newRow("a control character") << QStringLiteral("https://h/d/evil%00.exe")
                                         << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
    QTest::newRow("a line break") << QStringLiteral("https://h/d/evil%0A.exe")
                                  << QStringLiteral("Vantrel-Setup-1.8.0-215.exe");
  }
  void theInstallersName() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(installerFileName(url, QStringLiteral("1.8.0+215")), name);
  }

  // The version comes from the feed as well. A url without a path forces the made-up name, so the
  // slashes, dots, colon and line break of this version would end up in it unless they are
  // replaced or dropped.
  void aHostileVersionCannotLeaveTheFolderEither() {
    const QString name = installerFileName(QStringLiteral("https://h"), QStringLiteral("../..\\x:\n"));
    QVERIFY(!name.contains(u'/'));
    QVERIFY(!name.contains(u'\\'));
    QVERIFY(!name.contains(u':'));
    QVERIFY(!name.contains(QLatin1String("..")));
    QVERIFY(!name.contains(u'\n'));
    QVERIFY(name.startsWith(QLatin1String("Vantrel-Setup-")));
  }

  // The signer takes the file itself, while the verifier takes its SHA-1 digest, so a caller can
  // hash the file separately.
  void aSignatureByTheKeyIsProven() {
    const TestDsaKey key;
    const QByteArray file("the installer");
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha1);
    const QString signature = key.sign(file);
    QVERIFY(verifyUpdateSignature(digest, signature, key.publicKeyText()));
    // White space around the signature text must not matter.
    QVERIFY(
        verifyUpdateSignature(digest, QStringLiteral("  ") + signature + QStringLiteral("\n"), key.publicKeyText()));

    // The key as PEM, with its marker lines and line breaks.
    QString pem = QStringLiteral("-----BEGIN PUBLIC KEY-----\n");
    const QString body = key.publicKeyText();
    // Cuts the key text into lines of 64 characters; mid returns the shorter rest for the last
    // one.
    for (qsizetype at = 0; at < body.size(); at += 64) pem += body.mid(at, 64) + u'\n';
    pem += QStringLiteral("-----END PUBLIC KEY-----\n");
    QVERIFY(verifyUpdateSignature(digest, signature, pem));

    // A good signature must fail for another file's digest, and below for another maker's key.
    const QByteArray otherDigest = QCryptographicHash::hash("another file", QCryptographicHash::Sha1);
    QVERIFY(!verifyUpdateSignature(otherDigest, signature, key.publicKeyText()));
    const TestDsaKey other;
    QVERIFY(!verifyUpdateSignature(digest, signature, other.publicKeyText()));
  }

  // A SHA-1 digest has 20 bytes and a 256-bit q has 32, so nothing of the digest may be cut off or
  // lost when it is fitted to q.
  void aKeyWithALongerQTakesTheWholeDigest() {
    const TestDsaKey key(2048, 256);
    const QByteArray file("a larger key");
    QVERIFY(verifyUpdateSignature(QCryptographicHash::hash(file, QCryptographicHash::Sha1), key.sign(file),
                                  key.publicKeyText()));
  }

  void malformedSignaturesAreFalse() {
    const TestDsaKey key;
    const QByteArray file("the installer");
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha1);
    // Both parts come back as whole DER elements, tag and length included, so they can be joined
    // again or swapped one at a time.
    const auto [r, s] = der::rAndS(key.sign(file));
    const QByteArray zero = der::integer(QByteArray(1, '\0'));
    const QByteArray q = der::integer(key.q());
    const QString publicKey = key.publicKeyText();
    const auto check = [&](const QByteArray& signatureDer) {
      return verifyUpdateSignature(digest, der::base64(signatureDer), publicKey);
    };

    // The control case: the signature taken apart and rebuilt still passes, so each failure below
    // comes from its one change.
    QVERIFY(check(der::sequence(r + s)));
    QVERIFY2(check(der::sequence(r + s + der::integer("\x05"))), "a third INTEGER is ignored");
    // DSA allows r and s only from 1 to q - 1. This and the next three checks try both ends of
    // that range for each.
    QVERIFY2(!check(der::sequence(zero + s)), "r of 0");
    QVERIFY2(!check(der::sequence(r + zero)), "s of 0");
    QVERIFY2(!check(der::sequence(q + s)), "r of q");
    QVERIFY2(!check(der::sequence(r + q)), "s of q");
    // DER integers are two's complement, so the single byte 0xff means -1. It is written as a raw
    // element to keep that sign.
    QVERIFY2(!check(der::sequence(der::element(0x02, "\xff") + s)), "a negative r");
    QVERIFY2(!check(der::sequence(r)), "one INTEGER");
    // mid(2) strips the tag and length bytes of s, and the same content is wrapped again as an
    // OCTET STRING, tag 0x04.
    QVERIFY2(!check(der::sequence(r + der::element(0x04, s.mid(2)))), "s of another type");
    QVERIFY2(!check(r + s), "no SEQUENCE");
    // Without its last byte, the SEQUENCE announces one byte more than there is.
    QVERIFY2(!check(der::sequence(r + s).chopped(1)), "cut short");
    QVERIFY2(!verifyUpdateSignature(digest, QStringLiteral("not*base64"), publicKey), "no Base64");
    QVERIFY2(!verifyUpdateSignature(digest, QString(), publicKey), "empty");
    QVERIFY2(!verifyUpdateSignature(digest, key.sign(file), QStringLiteral("bm90IGEga2V5")), "a key that is no DER");
    QVERIFY2(!verifyUpdateSignature(digest, key.sign(file), QString()), "no key");
  }

  void onlyALongKeyTextIsAKey() {
    QVERIFY(!hasUpdateKey(QString()));
    // The text is 103 characters long but only 100 after trimming, so padding does not count. The
    // next check shows that 101 are enough.
    QVERIFY(!hasUpdateKey(QString(100, u'A') + QStringLiteral("   ")));
    QVERIFY(hasUpdateKey(QString(101, u'A')));
    QVERIFY(hasUpdateKey(TestDsaKey().publicKeyText()));
  }
};

// Nothing here needs a window, so the test runs without a GUI application. The moc file is
// included below because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_update_feed.moc"
