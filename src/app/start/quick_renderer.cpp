#include "app/start/quick_renderer.h"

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

}  // namespace

bool isSoftwareRasteriser(const QString& renderer) {
  // Mesa's rasterisers: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", and
  // the older "Software Rasterizer".
  for (const char* name : {"llvmpipe", "softpipe", "software rasterizer"}) {
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

bool wantsSoftwareRenderer(bool drawsThroughOpenGl, bool chosenForProcess, const std::optional<QString>& glRenderer) {
  if (!drawsThroughOpenGl || chosenForProcess) return false;
  // Without any OpenGL the window would stay blank.
  return !glRenderer || isSoftwareRasteriser(*glRenderer);
}

void chooseQuickRenderer() {
  const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
  const bool openGl = QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
  // Asked only where it decides anything: making a context loads the driver.
  const std::optional<QString> renderer = openGl && !chosen ? openGlRenderer() : std::nullopt;
  if (!wantsSoftwareRenderer(openGl, chosen, renderer)) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  qInfo("drawing with the software renderer: %s",
        renderer ? qPrintable(QStringLiteral("OpenGL here is %1").arg(*renderer)) : "no OpenGL here");
}
