// The renderer the till draws with: Qt Quick's software renderer where the
// only OpenGL is a software rasteriser or there is none, OpenGL on a real
// graphics card, and a renderer chosen for the process left alone.
#include <QTest>

#include "app/start/quick_renderer.h"

class TestQuickRenderer : public QObject {
  Q_OBJECT
 private slots:
  void softwareWhereOpenGlIsOnlyARasteriser_data() {
    QTest::addColumn<bool>("openGl");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("hasContext");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << true << false << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << true << false << true << "softpipe" << true;
    QTest::newRow("old Mesa rasteriser") << true << false << true << "Mesa X11 Software Rasterizer" << true;
    QTest::newRow("no OpenGL at all") << true << false << false << "" << true;
    QTest::newRow("a graphics card") << true << false << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    QTest::newRow("another card") << true << false << true << "NVIDIA GeForce GT 1030/PCIe/SSE2" << false;
    QTest::newRow("chosen for the process") << true << true << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << false;
    QTest::newRow("not drawing through OpenGL") << false << false << false << "" << false;
  }
  void softwareWhereOpenGlIsOnlyARasteriser() {
    QFETCH(bool, openGl);
    QFETCH(bool, chosen);
    QFETCH(bool, hasContext);
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    const std::optional<QString> found = hasContext ? std::optional(renderer) : std::nullopt;
    QCOMPARE(wantsSoftwareRenderer(openGl, chosen, found), software);
  }
};

QTEST_GUILESS_MAIN(TestQuickRenderer)
#include "tst_quick_renderer.moc"
