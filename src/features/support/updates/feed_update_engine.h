// The engine of a build that updates itself: it reads the update feed over
// https, streams an installer into the updates folder, proves it by size and
// by the maker's signature, remembers the proof in a marker beside it, and
// hands it to the platform's installer once proven a second time.
#pragma once

#include <QString>

#include <memory>

#include "core/net/app_version.h"
#include "features/support/updates/update_engine.h"
#include "features/support/updates/update_http.h"
#include "features/support/updates/update_installer.h"

// The most an installer whose size the feed does not give may bring: the
// till's installer is some tens of megabytes, so this leaves wide room and
// still stops a server that never ends before it fills the disk.
inline constexpr qint64 kInstallerMaxBytes = qint64(512) << 20;

struct UpdateEngineSettings {
  // The feed's address: https, or http to this PC itself.
  QString feedAddress;
  // The maker's public key (see verifyUpdateSignature).
  QString keyText;
  // The updates folder.
  QString folder;
  // The version of the till that is running; nothing older or equal is installed.
  QString ownVersion = appVersionText();
  // See kInstallerMaxBytes.
  qint64 installerMaxBytes = kInstallerMaxBytes;
};

class FeedUpdateEngine final : public UpdateEngine {
 public:
  static constexpr Millis kFeedReceiveTimeout{20000};
  // However slowly it comes, the feed is read whole within this or given up.
  static constexpr Millis kFeedWholeTimeout{60000};
  // A feed names one installer in a few hundred bytes; this leaves room for
  // release notes and still never fills the till's memory.
  static constexpr qint64 kFeedMaxBytes = qint64(2) << 20;

  FeedUpdateEngine(UpdateEngineSettings settings, std::shared_ptr<UpdateInstaller> installer);

  QCoro::Task<std::optional<FeedItem>> readFeed(std::optional<Millis> within) override;
  QCoro::Task<std::optional<DownloadedUpdate>> downloaded(FeedItem item) override;
  QCoro::Task<DownloadedUpdate> download(FeedItem item, Progress onProgress) override;
  QCoro::Task<bool> launch(DownloadedUpdate update) override;
  QCoro::Task<> tidy() override;
  [[nodiscard]] bool enabled() const override { return true; }

  [[nodiscard]] const UpdateEngineSettings& settings() const { return _settings; }
  // Where the item's installer goes in the updates folder.
  [[nodiscard]] QString installerPath(const FeedItem& item) const;

 private:
  QCoro::Task<DownloadedUpdate> fetchAndProve(FeedItem item, Progress onProgress, QString path, QString part);
  void makeFolder() const;

  UpdateEngineSettings _settings;
  std::shared_ptr<UpdateInstaller> _installer;
  UpdateHttp _http;
};

// A proven installer's marker: the installer's path with this added.
inline const QString kCheckedSuffix = QStringLiteral(".checked");
// A download in progress: the installer's path with this added.
inline const QString kPartSuffix = QStringLiteral(".part");

// The engine of this build: none that updates when the build carries no
// update key, else one reading this build's feed into
// <app-support>/updates and installing through the platform's installer.
[[nodiscard]] std::shared_ptr<UpdateEngine> createUpdateEngine();
// The same for a feed and key given.
[[nodiscard]] std::shared_ptr<UpdateEngine> createUpdateEngine(const QString& feedAddress, const QString& keyText);
