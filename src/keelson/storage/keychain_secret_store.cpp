// The Secret Service keyring behind the secret store, each call bounded by a
// time limit on the clock seam.
#include "keelson/storage/keychain_secret_store.h"

#include <coroutine>

#include <qt6keychain/keychain.h>

namespace {

struct JobOutcome {
  QKeychain::Error error = QKeychain::NoError;
  QString errorString;
  QString text;
  bool timedOut = false;
};

// Resumes the awaiting coroutine when the job finishes or when the limit
// passes on the clock seam, whichever comes first. The outcome is copied in
// the job's finished handler, so the job is never touched afterwards: it
// deletes itself whenever it ends, even after a time-out.
class JobWait {
 public:
  JobWait(QKeychain::Job* job, Millis limit) : _job(job), _limit(limit) {}
  JobWait(const JobWait&) = delete;
  JobWait& operator=(const JobWait&) = delete;
  // Moved only before it is awaited, as the awaiting machinery requires.
  JobWait(JobWait&& other) noexcept : _job(other._job), _limit(other._limit) {}
  ~JobWait() {
    QObject::disconnect(_finished);
    if (_timer != 0) _clock->cancel(_timer);
  }

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    _clock = &clockSeam();
    _finished = QObject::connect(_job, &QKeychain::Job::finished, [this, handle](QKeychain::Job* job) {
      QObject::disconnect(_finished);
      _clock->cancel(_timer);
      _timer = 0;
      _outcome.error = job->error();
      _outcome.errorString = job->errorString();
      if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(job)) _outcome.text = reader->textData();
      handle.resume();
    });
    _timer = _clock->schedule(_limit, [this, handle] {
      _timer = 0;
      QObject::disconnect(_finished);
      _outcome.timedOut = true;
      handle.resume();
    });
    _job->start();
  }

  JobOutcome await_resume() { return std::move(_outcome); }

 private:
  QKeychain::Job* _job;
  Millis _limit;
  Clock* _clock = nullptr;
  Clock::TimerId _timer = 0;
  QMetaObject::Connection _finished;
  JobOutcome _outcome;
};

QCoro::Task<JobOutcome> run(QKeychain::Job* job, const QString& name, Millis limit) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(name);
  co_return co_await JobWait(job, limit);
}

// Turns a failed keyring call into the store's one error; a missing entry is
// not a failure and is left to the caller.
void throwIfFailed(const JobOutcome& outcome, Millis limit) {
  if (outcome.timedOut) {
    throw SecretStoreUnavailable(QStringLiteral("no secret service answered within %1 s").arg(limit.count() / 1000));
  }
  if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
    throw SecretStoreUnavailable(QStringLiteral("secret service: ") + outcome.errorString);
  }
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, Millis limit) : _service(std::move(service)), _limit(limit) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString name) {
  const JobOutcome outcome = co_await run(new QKeychain::ReadPasswordJob(_service), name, _limit);
  throwIfFailed(outcome, _limit);
  if (outcome.error == QKeychain::EntryNotFound) co_return std::nullopt;
  co_return outcome.text;
}

QCoro::Task<> KeychainSecretStore::write(QString name, QString secret) {
  auto* job = new QKeychain::WritePasswordJob(_service);
  job->setTextData(secret);
  const JobOutcome outcome = co_await run(job, name, _limit);
  throwIfFailed(outcome, _limit);
  if (outcome.error == QKeychain::EntryNotFound) {
    throw SecretStoreUnavailable(QStringLiteral("secret service: the entry could not be written"));
  }
}

QCoro::Task<> KeychainSecretStore::remove(QString name) {
  const JobOutcome outcome = co_await run(new QKeychain::DeletePasswordJob(_service), name, _limit);
  throwIfFailed(outcome, _limit);
}
