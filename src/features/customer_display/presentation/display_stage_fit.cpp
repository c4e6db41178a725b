/*
 * Derives a design canvas from the window's proportions. Either size setter stores its value and
 * runs relayout(), which recomputes the whole layout and signals it, so the QML bindings move
 * together.
 */
#include "features/customer_display/presentation/display_stage_fit.h"

#include <cmath>

QString label(DisplayShape shape) {
  return shape == DisplayShape::wide ? QStringLiteral("Wide") : QStringLiteral("Standard");
}

int designWidthOf(DisplayShape shape) { return shape == DisplayShape::wide ? 1280 : 1024; }

StageLayout stageLayoutFor(double width, double height) {
  const bool measured = width > 0 && height > 0;
  // Testing the height first keeps a zero out of the division; an unmeasured window counts as
  // standard and gets 1024×768.
  const DisplayShape shape = height > 0 && width / height >= 1.5 ? DisplayShape::wide : DisplayShape::standard;
  const int designWidth = designWidthOf(shape);
  // A window not laid out yet takes the shape's usual proportions.
  const double ratio = measured ? width / height : (shape == DisplayShape::wide ? 16.0 / 9.0 : 4.0 / 3.0);
  // For example, 1920×1080 gives 1280×720, and 1280×1024 gives 1024×819.
  return {shape, designWidth, static_cast<int>(std::round(designWidth / ratio))};
}

void DisplayStageFit::setWindowWidth(double width) {
  if (width == _width) return;
  _width = width;
  relayout();
}

void DisplayStageFit::setWindowHeight(double height) {
  if (height == _height) return;
  _height = height;
  relayout();
}

void DisplayStageFit::relayout() {
  _layout = stageLayoutFor(_width, _height);
  emit layoutChanged();
}
