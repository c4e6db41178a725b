// The till's four short sounds: the member chime, the unknown-barcode warning,
// the X and Z reminder, and the card sound played as an amount goes to the
// card machine. A sound never holds its caller up for long and never fails
// towards it: problems are only reported. The card sound is kept loaded
// between payments, because the card payment waits for it, and how long it
// took goes to the device log.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class DeviceLog;

class TillSound {
 public:
  virtual ~TillSound() = default;
  virtual QCoro::Task<> memberChime() = 0;
  virtual QCoro::Task<> unknownBarcode() = 0;
  virtual QCoro::Task<> zReminder() = 0;
  // Loads the card sound ahead of the first card payment.
  virtual QCoro::Task<> prepareCard() = 0;
  // Plays the card sound; completes when it has finished, or after 900 ms.
  virtual QCoro::Task<> cardProcessing() = 0;
};

// Starts a sound without waiting for it; a failure is reported with
// "play a till sound".
void playSound(QCoro::Task<> sound);

// One audio player: the playback behind the till's sounds. Assets are named
// by their path under the application's assets ("sounds/z_reminder.wav").
class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Stops whatever is playing.
  virtual QCoro::Task<> stop() = 0;
  // Plays the asset from its start.
  virtual QCoro::Task<> play(const QString& asset) = 0;
  // Keeps the sound loaded when playing ends, rather than releasing it.
  virtual void keepLoaded() = 0;
  // Loads the asset; throws when it cannot.
  virtual void setSource(const QString& asset) = 0;
  // Goes back to the start each time playing completes.
  virtual void rewindOnComplete() = 0;
  // Goes back to the start of the loaded sound and plays it.
  virtual void rewindAndResume() = 0;

 signals:
  // Playing reached the end of the sound.
  void completed();
};

using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

// Plays through Qt Multimedia from the assets built into the application.
std::unique_ptr<SoundPlayer> makeMediaSoundPlayer();

class PlayerTillSound final : public TillSound {
 public:
  static constexpr auto kMemberChime = "sounds/member_chime.wav";
  static constexpr auto kUnknownBarcode = "sounds/unknown_barcode.wav";
  static constexpr auto kZReminder = "sounds/z_reminder.wav";
  static constexpr auto kCardProcessing = "sounds/card_processing.wav";
  static constexpr int kCardWaitMs = 900;

  // Without a device log the card sound's timing is not logged. Players are
  // made at their first use.
  explicit PlayerTillSound(DeviceLog* log, SoundPlayerFactory makePlayer = makeMediaSoundPlayer);
  ~PlayerTillSound() override;

  QCoro::Task<> memberChime() override;
  QCoro::Task<> unknownBarcode() override;
  QCoro::Task<> zReminder() override;
  QCoro::Task<> prepareCard() override;
  QCoro::Task<> cardProcessing() override;

 private:
  QCoro::Task<> oneShot(QString asset, QString phrase);
  // Loads the card sound into `_ding` unless it is loaded already; a failed
  // loading is forgotten, so the next call loads again.
  void loadCard();
  QCoro::Task<> cardBody();
  SoundPlayer& player();
  SoundPlayer& ding();

  DeviceLog* _log;
  SoundPlayerFactory _makePlayer;
  std::unique_ptr<SoundPlayer> _player;
  std::unique_ptr<SoundPlayer> _ding;
  bool _cardLoaded = false;
};
