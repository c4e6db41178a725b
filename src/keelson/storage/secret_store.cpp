// The store's one error, and the choice of the PC's protected store: DPAPI
// files on Windows, the keyring elsewhere.
#include "keelson/storage/secret_store.h"

#include <QtGlobal>

#include "keelson/errors.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "keelson/platform/app_folders.h"
#include "keelson/storage/win/dpapi_secret_files.h"
#else
#include "keelson/storage/keychain_secret_store.h"
#endif

namespace {
// Picks the protected store at build time and gives its failures one form. On Windows each call
// runs on a worker with its own copies of the file helper and the text, and returns a result or a
// failure text. The waiting coroutine turns that text into SecretStoreUnavailable, whose detail
// holds it while the user sees the fixed sentence. Elsewhere the keyring store is built, which
// throws the same error itself.
const char* const unavailableSentence =
    "The till can’t open this PC’s protected key store, so it can’t keep its keys safe. "
    "Sign in to the PC again, then try again; if this keeps happening, contact support.";
}  // namespace

SecretStoreUnavailable::SecretStoreUnavailable(QString detail)
    : std::runtime_error(unavailableSentence), _detail(std::move(detail)) {}

// The sentence has a typographic apostrophe, which takes several bytes, so it must be decoded as
// UTF-8.
QString SecretStoreUnavailable::message() const { return QString::fromUtf8(unavailableSentence); }

#ifdef Q_OS_WIN
namespace {

// Runs the DPAPI file operations on a short-lived worker; a refusal comes back
// as text and is thrown here, on the caller's thread.
struct DpapiOutcome {
  // None together with an empty failure means that nothing is stored, or that a write or delete
  // went through.
  std::optional<std::string> secret;
  QString failure;
};

DpapiOutcome readProtected(DpapiSecretFiles files, std::string name) {
  try {
    return {files.read(name), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, QString::fromLocal8Bit(e.what())};
  }
}

DpapiOutcome writeProtected(DpapiSecretFiles files, std::string name, std::string secret) {
  try {
    files.write(name, secret);
    return {};
  } catch (const std::exception& e) {
    return {std::nullopt, QString::fromLocal8Bit(e.what())};
  }
}

DpapiOutcome removeProtected(DpapiSecretFiles files, std::string name) {
  try {
    files.remove(name);
    return {};
  } catch (const std::exception& e) {
    return {std::nullopt, QString::fromLocal8Bit(e.what())};
  }
}

class DpapiSecretStore final : public SecretStore {
 public:
  // Native separators match the backslash that pathOf puts before the name.
  DpapiSecretStore() : _files(QDir::toNativeSeparators(appSupportDir() + QStringLiteral("/secrets")).toStdWString()) {}

  QCoro::Task<std::optional<QString>> read(QString name) override {
    const DpapiOutcome outcome = co_await QtConcurrent::run(readProtected, _files, name.toStdString());
    if (!outcome.failure.isEmpty()) throw SecretStoreUnavailable(outcome.failure);
    if (!outcome.secret) co_return std::nullopt;
    // Undoes the UTF-8 encoding made by write: a £ stored as the bytes C2 A3 comes back as one
    // character.
    co_return QString::fromStdString(*outcome.secret);
  }

  QCoro::Task<> write(QString name, QString secret) override {
    const DpapiOutcome outcome =
        co_await QtConcurrent::run(writeProtected, _files, name.toStdString(), secret.toStdString());
    if (!outcome.failure.isEmpty()) throw SecretStoreUnavailable(outcome.failure);
  }

  QCoro::Task<> remove(QString name) override {
    const DpapiOutcome outcome = co_await QtConcurrent::run(removeProtected, _files, name.toStdString());
    if (!outcome.failure.isEmpty()) throw SecretStoreUnavailable(outcome.failure);
  }

 private:
  DpapiSecretFiles _files;
};

}  // namespace

std::unique_ptr<SecretStore> systemSecretStore() { return std::make_unique<DpapiSecretStore>(); }
#else
std::unique_ptr<SecretStore> systemSecretStore() {
  // The keyring finds entries by service and key, so changing this text would leave secrets
  // already stored out of reach.
  return std::make_unique<KeychainSecretStore>(QStringLiteral("Vantrel till"));
}
#endif
