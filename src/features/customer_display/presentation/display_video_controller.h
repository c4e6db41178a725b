// Plays one cached video slide: muted, once, from the media cache's local
// file only. A video that is not on this PC, will not open or fails while
// playing is reported and gives way after 10 seconds, so the slideshow moves on.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>

#include "keelson/platform/clock.h"

class QAudioOutput;
class QMediaPlayer;

class DisplayVideoController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
  // The VideoOutput item the picture goes to.
  Q_PROPERTY(QObject* videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
  Q_PROPERTY(bool initialised READ initialised NOTIFY stateChanged)
  Q_PROPERTY(bool ended READ ended NOTIFY stateChanged)

 public:
  explicit DisplayVideoController(QObject* parent = nullptr);
  ~DisplayVideoController() override;

  [[nodiscard]] QString address() const { return _address; }
  void setAddress(const QString& address);
  [[nodiscard]] QObject* videoOutput() const { return _output; }
  void setVideoOutput(QObject* output);
  [[nodiscard]] bool initialised() const { return _initialised; }
  [[nodiscard]] bool ended() const { return _ended; }

  // Starts playing once shown.
  Q_INVOKABLE void start();

 signals:
  void addressChanged();
  void videoOutputChanged();
  void stateChanged();
  // The video has ended, or given up: the slideshow's done action.
  void done();

 private:
  void playerChanged();
  void fail(const QString& words, std::exception_ptr error = nullptr);
  void end();

  QString _address;
  QPointer<QObject> _output;
  std::unique_ptr<QMediaPlayer> _player;
  std::unique_ptr<QAudioOutput> _audio;
  SeamTimer _fallback;
  bool _initialised = false;
  bool _ended = false;
  bool _started = false;
};
