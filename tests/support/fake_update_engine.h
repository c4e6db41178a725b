// An update engine and a till around the update controller that tests steer:
// each feed read and download can be held until the test lets it go.
#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "features/support/updates/update_controller.h"
#include "features/support/updates/update_engine.h"

// A step that waits until the test opens it.
struct HeldStep {
  bool open = false;
  std::vector<std::coroutine_handle<>> waiters;

  void release() {
    open = true;
    auto waiting = std::move(waiters);
    waiters.clear();
    for (auto handle : waiting) handle.resume();
  }

  struct Wait {
    HeldStep* step;
    [[nodiscard]] bool await_ready() const noexcept { return step->open; }
    void await_suspend(std::coroutine_handle<> handle) { step->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };
};

inline FeedItem feedItem(const QString& version) {
  FeedItem item;
  item.version = version;
  item.url = QStringLiteral("https://downloads.example/tillfront/Setup-") + version + QStringLiteral(".exe");
  item.fileName = QStringLiteral("Setup-") + version + QStringLiteral(".exe");
  item.length = 1000;
  item.dsaSignature = QStringLiteral("MC0CFQ==");
  return item;
}

class FakeUpdateEngine final : public UpdateEngine {
 public:
  bool on = true;
  std::optional<FeedItem> feed;
  bool feedFails = false;
  // Feed reads and downloads wait for the test while held.
  bool holdFeed = false;
  bool holdDownload = false;
  bool downloadFails = false;
  // Whether the installer is already proven on disk.
  bool proven = false;
  bool launches = true;

  int feedReads = 0;
  // The limit the last feed read was given.
  std::optional<Millis> lastFeedLimit;
  int downloads = 0;
  int launched = 0;
  int tidied = 0;
  std::shared_ptr<HeldStep> feedStep;
  std::shared_ptr<HeldStep> downloadStep;
  Progress progress;

  QCoro::Task<std::optional<FeedItem>> readFeed(std::optional<Millis> within) override {
    lastFeedLimit = within;
    ++feedReads;
    if (holdFeed) {
      feedStep = std::make_shared<HeldStep>();
      auto step = feedStep;
      HeldStep::Wait wait{step.get()};
      co_await wait;
    }
    if (feedFails) throw UpdateException(QStringLiteral("The feed is down."));
    // A copy: GCC 12 moves a member named in co_return.
    std::optional<FeedItem> answer = feed;
    co_return answer;
  }

  QCoro::Task<std::optional<DownloadedUpdate>> downloaded(FeedItem item) override {
    if (!proven) co_return std::nullopt;
    co_return DownloadedUpdate{.path = QStringLiteral("/updates/") + item.fileName};
  }

  QCoro::Task<DownloadedUpdate> download(FeedItem item, Progress onProgress) override {
    ++downloads;
    progress = std::move(onProgress);
    if (holdDownload) {
      downloadStep = std::make_shared<HeldStep>();
      auto step = downloadStep;
      HeldStep::Wait wait{step.get()};
      co_await wait;
    }
    if (downloadFails) throw UpdateException(QStringLiteral("The update file does not match its signature."));
    proven = true;
    co_return DownloadedUpdate{.path = QStringLiteral("/updates/") + item.fileName};
  }

  QCoro::Task<bool> launch(DownloadedUpdate) override {
    ++launched;
    co_return launches;
  }

  QCoro::Task<> tidy() override {
    ++tidied;
    co_return;
  }

  [[nodiscard]] bool enabled() const override { return on; }

  // Lets the held download end.
  // (Each keeps its step: what it resumes may hold the next one.)
  void finishDownload() {
    if (auto step = downloadStep) step->release();
  }
  void answerFeed() {
    if (auto step = feedStep) step->release();
  }
};

class FakeUpdateTill final : public UpdateSurroundings {
 public:
  std::optional<QString> signedIn;
  bool isEnrolled = true;
  bool remote = false;
  bool card = false;
  bool busy = false;
  int quits = 0;

  [[nodiscard]] std::optional<QString> signedInStaffId() const override { return signedIn; }
  [[nodiscard]] bool enrolled() const override { return isEnrolled; }
  [[nodiscard]] bool remoteSupportActive() const override { return remote; }
  QCoro::Task<bool> cardPending() override { co_return card; }
  [[nodiscard]] bool tillBusy() const override { return busy; }
  void quit() override { ++quits; }
};
