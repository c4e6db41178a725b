/*
 * Looks up a local file for the address, plays it through a QMediaPlayer and tells QML when it is
 * over. The player's signals all lead to playerChanged(), which reads the player's current state
 * afresh. Playback that finishes goes straight to end(), while a failure goes through fail() and
 * reaches end() when the fallback timer fires. The address has to be set before start(), which
 * reads it once.
 */
#include "features/customer_display/presentation/display_video_controller.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <chrono>

#include "features/customer_display/data/display_hooks.h"
#include "keelson/errors.h"

using namespace std::chrono_literals;

DisplayVideoController::DisplayVideoController(QObject* parent) : QObject(parent) {
  _fallback.setSingleShot(true);
  connect(&_fallback, &SeamTimer::timeout, this, &DisplayVideoController::end);
}

DisplayVideoController::~DisplayVideoController() {
  // Disconnecting before stop() keeps the player's last status changes from calling back into an
  // object that is being destroyed.
  _fallback.stop();
  if (_player) {
    _player->disconnect(this);
    _player->stop();
  }
}

void DisplayVideoController::setAddress(const QString& address) {
  if (address == _address) return;
  _address = address;
  emit addressChanged();
}

void DisplayVideoController::setVideoOutput(QObject* output) {
  if (output == _output) return;
  _output = output;
  // The output may arrive before or after start(): here it goes to a player that already exists,
  // otherwise start() passes on the stored one.
  if (_player) _player->setVideoOutput(output);
  emit videoOutputChanged();
}

void DisplayVideoController::start() {
  // The flag is not cleared again, so one controller plays one video, and a repeated call does
  // nothing.
  if (_started) return;
  _started = true;
  const DisplayHooks& hooks = displayHooks();
  const std::optional<QString> file = hooks.displayVideoFile ? hooks.displayVideoFile(_address) : std::nullopt;
  if (!file) {
    fail(QStringLiteral("video not on this PC"));
    return;
  }
  try {
    _player = std::make_unique<QMediaPlayer>();
    // Videos on the customer's screen never make a sound, and play once. A
    // PC without a sound card gets no audio output at all, which is as mute.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
      _audio = std::make_unique<QAudioOutput>();
      _audio->setVolume(0);
      _audio->setMuted(true);
      _player->setAudioOutput(_audio.get());
    }
    _player->setLoops(1);
    if (_output) _player->setVideoOutput(_output);
    // Connected before setSource() and play(), so that changes these two calls cause are heard as
    // well.
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, &DisplayVideoController::playerChanged);
    connect(_player.get(), &QMediaPlayer::positionChanged, this, &DisplayVideoController::playerChanged);
    connect(_player.get(), &QMediaPlayer::durationChanged, this, &DisplayVideoController::playerChanged);
    connect(_player.get(), &QMediaPlayer::errorOccurred, this, &DisplayVideoController::playerChanged);
    _player->setSource(QUrl::fromLocalFile(*file));
    _player->play();
  } catch (...) {
    fail(QStringLiteral("video would not play"), std::current_exception());
  }
}

void DisplayVideoController::playerChanged() {
  if (!_player) return;
  if (_player->error() != QMediaPlayer::NoError) {
    fail(QStringLiteral("video player error: ") + _player->errorString());
    return;
  }
  const QMediaPlayer::MediaStatus status = _player->mediaStatus();
  // Anything past loading counts as initialised, and stateChanged goes out when that answer flips,
  // not on each position update.
  const bool initialised = status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia;
  if (initialised != _initialised) {
    _initialised = initialised;
    emit stateChanged();
  }
  // The end can show as the position reaching the duration or as EndOfMedia, whichever comes
  // first; the duration test keeps an unknown length of 0 from counting as finished.
  if (_initialised &&
      ((_player->duration() > 0 && _player->position() >= _player->duration()) || status == QMediaPlayer::EndOfMedia)) {
    end();
  }
}

void DisplayVideoController::fail(const QString& words, std::exception_ptr error) {
  if (_ended) return;
  // One report per failure: the player's later changes are no longer heard.
  if (_player) _player->disconnect(this);
  const QString where = QStringLiteral("customer display ") + words;
  if (error) {
    reportError(error, currentStack(), where);
  } else {
    reportError(words, currentStack(), where);
  }
  // The slide is not ended yet: done() follows when this timer fires, so a broken video cannot
  // make the slideshow race through its slides.
  _fallback.start(10s);
}

void DisplayVideoController::end() {
  // Several player signals can report the same end, and this lets done() go out once.
  if (_ended) return;
  _ended = true;
  _fallback.stop();
  emit stateChanged();
  emit done();
}
