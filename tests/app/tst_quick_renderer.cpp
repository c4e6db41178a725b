// The renderer the till draws with: Qt Quick's software renderer where the
// only OpenGL is a software rasteriser or there is none, OpenGL on a real
// graphics card, and a renderer chosen for the process left alone.
#include <QTest>

#include "app/start/quick_renderer.h"

// The cases go to wantsSoftwareRenderer as plain facts, so none of them needs a window, a display
// or a real graphics context.
class TestQuickRenderer : public QObject {
  Q_OBJECT
 private slots:
  // The last column is the expected answer; the five before it describe the PC.
  void softwareWhereOpenGlIsOnlyARasteriser_data() {
    QTest::addColumn<bool>("openGl");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("hasContext");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    QTest::newRow("llvmpipe") << true << false << true << true << llvmpipe << true;
    QTest::newRow("softpipe") << true << false << true << true << "softpipe" << true;
    QTest::newRow("old Mesa rasteriser") << true << false << true << true << "Mesa X11 Software Rasterizer" << true;
    // With hasContext false the empty name is never passed on: the facts carry nullopt, which
    // stands for no context rather than a nameless one.
    QTest::newRow("no OpenGL at all") << true << false << true << false << "" << true;
    QTest::newRow("no graphics device") << true << false << false << false << "" << true;
    QTest::newRow("a graphics card")
        << true << false << true << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    QTest::newRow("another card") << true << false << true << true << "NVIDIA GeForce GT 1030/PCIe/SSE2" << false;
    // The same llvmpipe name gives true in the first row; only chosen differs here, so a choice
    // already made outranks the detection.
    QTest::newRow("chosen for the process") << true << true << true << true << llvmpipe << false;
    QTest::newRow("chosen, no device") << true << true << false << false << "" << false;
    // No device and no context mean software only when drawing goes through OpenGL; here openGl is
    // false, so the answer stays false.
    QTest::newRow("not drawing through OpenGL") << false << false << false << false << "" << false;
  }
  void softwareWhereOpenGlIsOnlyARasteriser() {
    QFETCH(bool, openGl);
    QFETCH(bool, chosen);
    QFETCH(bool, device);
    QFETCH(bool, hasContext);
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    // The renderer name counts only when there is a context to have reported it.
    const RendererFacts facts{openGl, chosen, device, hasContext ? std::optional(renderer) : std::nullopt};
    QCOMPARE(wantsSoftwareRenderer(facts), software);
  }
};

QTEST_GUILESS_MAIN(TestQuickRenderer)
#include "tst_quick_renderer.moc"
