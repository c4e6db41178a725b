// Which renderer draws the till's windows. Qt Quick draws through OpenGL
// here by default; on a PC whose only OpenGL is a software rasteriser (no
// graphics driver, a virtual machine, a remote desktop), Qt Quick's own
// software renderer starts sooner and holds about half the memory, so the
// till draws with it there.
#pragma once

#include <QString>

#include <optional>

// Whether an OpenGL renderer's name (GL_RENDERER) is a rasteriser that runs
// on the processor rather than on a graphics card.
[[nodiscard]] bool isSoftwareRasteriser(const QString& renderer);

// What the choice is made from: whether Qt Quick would draw through OpenGL,
// whether the renderer was chosen for this process (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND), whether the PC has a graphics device at all, and the
// OpenGL renderer's name (asked only when there is a device; none when no
// OpenGL context could be made).
struct RendererFacts {
  bool drawsThroughOpenGl = true;
  bool chosenForProcess = false;
  bool graphicsDevice = true;
  std::optional<QString> glRenderer;
};

// Whether to switch to the software renderer.
[[nodiscard]] bool wantsSoftwareRenderer(const RendererFacts& facts);

// Decides before the first window is made; needs the application object.
// Says in the log when it switches and why.
void chooseQuickRenderer();
