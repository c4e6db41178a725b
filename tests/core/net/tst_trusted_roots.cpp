// Extra trusted roots: a loopback TLS server whose certificate a test root
// signed is refused until that root is added through the same routine that
// adds the till's extra roots, and accepted afterwards, with the platform's
// own roots still trusted.
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/net/trusted_roots.h"

namespace {

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  QVERIFY(extension);
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key`, valid from an hour ago for a day, signed by the
// issuer (itself when none is given).
Cert makeCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey, bool authority) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (authority) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

QByteArray pemOf(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, size);
}

QByteArray pemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, size);
}

// A TLS server on loopback that presents the given certificate.
class TlsServer : public QTcpServer {
 public:
  TlsServer(QSslCertificate cert, QSslKey key) : _cert(std::move(cert)), _key(std::move(key)) {
    listen(QHostAddress::LocalHost, 0);
  }

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(_cert);
    socket->setPrivateKey(_key);
    socket->startServerEncryption();
  }

 private:
  QSslCertificate _cert;
  QSslKey _key;
};

// Whether a client made now with the default configuration completes the handshake.
bool handshakeSucceeds(quint16 port) {
  QSslSocket client;
  QSignalSpy encrypted(&client, &QSslSocket::encrypted);
  QSignalSpy failed(&client, &QSslSocket::errorOccurred);
  client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, QStringLiteral("localhost"));
  [&] { QTRY_VERIFY_WITH_TIMEOUT(encrypted.count() + failed.count() > 0, 20000); }();
  return encrypted.count() > 0 && failed.count() == 0;
}

}  // namespace

class TestTrustedRoots : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
  }

  void aServerSignedByAnAddedRootIsTrusted() {
    Key rootKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    Cert root = makeCert(rootKey.get(), "Till Test Root", 1, nullptr, nullptr, true);
    Cert server = makeCert(serverKey.get(), "localhost", 2, root.get(), rootKey.get(), false);
    TlsServer tls(QSslCertificate(pemOf(server.get())), QSslKey(pemOf(serverKey.get()), QSsl::Ec));
    QVERIFY(tls.isListening());
    const int platformRoots = int(QSslConfiguration::systemCaCertificates().size());

    QVERIFY(!handshakeSucceeds(tls.serverPort()));

    const QStringList failures = trustRoots({{QStringLiteral("Test root"), pemOf(root.get())}});
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(handshakeSucceeds(tls.serverPort()));
    // The platform's roots are still trusted beside it.
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates().size(), platformRoots + 1);
  }

  void aRootThatIsNoCertificateIsReportedAndSkipped() {
    const auto before = QSslConfiguration::defaultConfiguration().caCertificates();
    const QStringList failures =
        trustRoots({{QStringLiteral("Broken"), QByteArray("-----BEGIN CERTIFICATE-----\nxx")}});
    QCOMPARE(failures, QStringList({QStringLiteral("Broken: not one PEM certificate")}));
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), before);
  }

  void theTwoExtraRootsAreAddedOnce() {
    QCOMPARE(extraRoots().size(), std::size_t(2));
    QVERIFY(trustExtraRoots().isEmpty());
    const auto afterOnce = QSslConfiguration::defaultConfiguration().caCertificates();
    QVERIFY(trustExtraRoots().isEmpty());
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), afterOnce);
    for (const TrustedRoot& root : extraRoots()) {
      const QSslCertificate cert(root.pem);
      QVERIFY(!cert.isNull());
      QCOMPARE(cert.subjectInfo(QSslCertificate::CommonName), QStringList{root.name});
      QVERIFY(afterOnce.contains(cert));
    }
    const QSslCertificate x1(extraRoots()[0].pem);
    QCOMPARE(x1.expiryDate().date(), QDate(2035, 6, 4));
    QCOMPARE(x1.publicKey().length(), 4096);
    const QSslCertificate x2(extraRoots()[1].pem);
    QCOMPARE(x2.effectiveDate().date(), QDate(2020, 9, 4));
    QCOMPARE(x2.publicKey().algorithm(), QSsl::Ec);
  }
};

QTEST_GUILESS_MAIN(TestTrustedRoots)
#include "tst_trusted_roots.moc"
