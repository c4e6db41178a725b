#include "app/start/quick_renderer.h"

#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// The name of the OpenGL renderer a context here gets, or none when no
// context can be made current.
std::optional<QString> openGlRenderer() {
  QOpenGLContext context;
  if (!context.create()) return std::nullopt;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  QString renderer = name ? QString::fromLatin1(name) : QString();
  context.doneCurrent();
  return renderer;
}

// Whether the PC has a graphics device its OpenGL driver could draw with.
// Without one, OpenGL can only rasterise in software, which is known here
// without loading the driver (over a hundred milliseconds of the start).
bool hasGraphicsDevice() {
#if defined(Q_OS_LINUX)
  const QStringList devices = QDir(QStringLiteral("/dev/dri")).entryList({"card*", "renderD*"}, QDir::System);
  return !devices.isEmpty() || QFile::exists(QStringLiteral("/dev/nvidia0"));
#else
  return true;
#endif
}

}  // namespace

bool isSoftwareRasteriser(const QString& renderer) {
  // Mesa's rasterisers: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", and
  // the older "Software Rasterizer".
  for (const char* name : {"llvmpipe", "softpipe", "software rasterizer"}) {
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

bool wantsSoftwareRenderer(const RendererFacts& facts) {
  if (!facts.drawsThroughOpenGl || facts.chosenForProcess) return false;
  if (!facts.graphicsDevice) return true;
  // Without any OpenGL the window would stay blank.
  return !facts.glRenderer || isSoftwareRasteriser(*facts.glRenderer);
}

void chooseQuickRenderer() {
  RendererFacts facts;
  facts.chosenForProcess =
      qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
  facts.drawsThroughOpenGl = QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
  if (!facts.drawsThroughOpenGl || facts.chosenForProcess) return;
  facts.graphicsDevice = hasGraphicsDevice();
  // Asked only where it decides anything: making a context loads the driver.
  if (facts.graphicsDevice) facts.glRenderer = openGlRenderer();
  if (!wantsSoftwareRenderer(facts)) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QString why = QStringLiteral("no OpenGL here");
  if (!facts.graphicsDevice) why = QStringLiteral("no graphics device here");
  if (facts.glRenderer) why = QStringLiteral("OpenGL here is ") + *facts.glRenderer;
  qInfo("drawing with the software renderer: %s", qPrintable(why));
}
