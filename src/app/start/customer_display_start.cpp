#include "app/start/customer_display_start.h"

#include <QAudioDevice>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlNetworkAccessManagerFactory>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QUrl>

#include "app/start/display_window.h"
#include "app/start/till_window.h"
#ifdef TILL_TEST_SWITCHES
#include "app/test_driver/test_driver.h"
#endif
#include "features/customer_display/presentation/customer_display_view_controller.h"
#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/data/display_media_cache.h"
#include "features/customer_display/data/display_media_hooks.h"
#include "features/customer_display/presentation/display_link.h"
#include "features/customer_display/presentation/display_picture_provider.h"
#include "features/customer_display/presentation/slide_view_facts.h"
#include "keelson/errors.h"
#include "keelson/theme/pos_fonts.h"
#include "keelson/theme/pos_theme.h"

namespace {

const QString kModule = QStringLiteral("qrc:/qt/qml/Vantrel/CustomerDisplay/presentation/");

// A picture the till has not cached yet comes from the web, and no bigger
// than the cache itself would take: a reply that grows past the cap is
// dropped, and the slide shows its placeholder.
class CappedPictureNetwork final : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoing) override {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, outgoing);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
      if (received > kMaxPictureBytes || total > kMaxPictureBytes) reply->abort();
    });
    return reply;
  }
};

class CappedPictureNetworkFactory final : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override { return new CappedPictureNetwork(parent); }
};

}  // namespace

void installVideoPlayer() {
#ifdef Q_OS_LINUX
  // The GStreamer back end needs plug-ins a till PC may well lack, and then
  // fails inside the player's constructor; the FFmpeg one plays the cached
  // files with nothing more. Chosen before anything asks for a media device,
  // which fixes the back end for the process; one named in the environment
  // still wins.
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
  // Videos play muted whatever the PC, so one without a sound card plays
  // them too, its players made without an audio output. That is no fault,
  // only worth a line in the log.
  if (QMediaDevices::audioOutputs().isEmpty())
    qInfo("customer display: this PC has no audio output; videos play without one");
  displayHooks().displayVideoBuilder = QUrl(kModule + QStringLiteral("DisplayVideo.qml"));
}

int runCustomerDisplay(QGuiApplication& application, const QStringList& arguments) {
  useBundledFonts();
  installPosTheme(buildPosTheme(false));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // No picture is decoded into more memory than a screen's worth, whether
  // it comes from the cache or from the web.
  QImageReader::setAllocationLimit(kDisplayPictureAllocationMb);
  CurrentDisplayMessage current;
  // The cache the till fills: set up once, before any screen asks it.
  auto settingUp = initMediaCache();
  installVideoPlayer();

  QScreen* screen = displayScreenFor(arguments);
  if (!screen) {
    qWarning("customer display: no monitor besides the main one");
    return kNoDisplayMonitor;
  }
  CustomerDisplayViewController view(current);
  QObject::connect(&view, &CustomerDisplayViewController::screenChanged, &view,
                   [&view] { qInfo("customer display screen: %s", qPrintable(view.screen())); });
  // Outlives the window, whose engine asks it for its network.
  CappedPictureNetworkFactory network;
  QQuickView window;
  window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
  window.engine()->setNetworkAccessManagerFactory(&network);
  window.engine()->addImageProvider(kDisplayPictureProvider, new DisplayPictureProvider);
  window.setColor(Qt::black);
  window.setResizeMode(QQuickView::SizeRootObjectToView);
  window.setInitialProperties({{QStringLiteral("view"), QVariant::fromValue(&view)}});
  window.setSource(QUrl(kModule + QStringLiteral("CustomerDisplayApp.qml")));
  if (window.status() != QQuickView::Ready) {
    for (const QQmlError& error : window.errors()) qWarning("%s", qPrintable(error.toString()));
    return kNoDisplayMonitor;
  }
  placeDisplayWindow(window, *screen);
  window.show();
  answerWindowMessages(window, TillWindowRole::display);
#ifdef TILL_TEST_SWITCHES
  // The end-to-end tests look at the customer's screen through a driver of its own.
  if (const QString driver = qEnvironmentVariable("TILL_TEST_DISPLAY_DRIVER"); !driver.isEmpty()) {
    startTestDriver(driver, window, nullptr);
  }
#endif
  qInfo("customer display window shown: %s on %s at %d,%d %dx%d", qPrintable(window.title()),
        qPrintable(screen->name()), window.x(), window.y(), window.width(), window.height());

  DisplayLink link(current);
  QObject::connect(&link, &DisplayLink::ended, &application, [](DisplayLink::End how) {
    switch (how) {
      case DisplayLink::End::closed:
        QCoreApplication::exit(0);
        return;
      case DisplayLink::End::neverOpened:
        QCoreApplication::exit(kDisplayLinkFailed);
        return;
      case DisplayLink::End::lost:
        QCoreApplication::exit(kDisplayLinkLost);
        return;
    }
  });
  // The key comes down standard input from the till, never on the command
  // line, where any program on the PC could read it. The till writes it and
  // closes the pipe as it starts this process, so the read ends at once.
  QFile input;
  const QString key = input.open(stdin, QIODevice::ReadOnly) ? readLinkKey(input) : QString();
  link.open(displayLinkAddress(switchValue(arguments, QStringLiteral("--port=")), key));
  return application.exec();
}
