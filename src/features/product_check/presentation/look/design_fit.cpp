#include "features/product_check/presentation/look/design_fit.h"

#include <algorithm>

DesignFit designFit(QSizeF handedDown, QSizeF window, QSizeF design, double keyboard) {
  DesignFit fit;
  if (handedDown.width() <= 0 || handedDown.height() <= 0 || design.width() <= 0 || design.height() <= 0) {
    fit.canvasWidth = std::max(0.0, handedDown.width());
    fit.canvasHeight = std::max(0.0, handedDown.height());
    fit.keyboardHeight = std::max(0.0, keyboard);
    return fit;
  }
  fit.tillScale = window.width() > 0 ? std::clamp(window.width() / handedDown.width(), 0.4, 1.0) : 1.0;
  // What the window really offers the dialog: the handed-down space as the
  // till draws it.
  const double shownWidth = handedDown.width() * fit.tillScale;
  const double shownHeight = handedDown.height() * fit.tillScale;
  fit.dialogScale = std::min({shownWidth / design.width(), shownHeight / design.height(), 1.0});
  fit.extraScale = fit.dialogScale / fit.tillScale;
  fit.canvasWidth = handedDown.width() / fit.extraScale;
  fit.canvasHeight = handedDown.height() / fit.extraScale;
  fit.keyboardHeight = std::max(0.0, keyboard) / fit.dialogScale;
  return fit;
}

double formWidth(double canvasWidth) { return std::clamp(canvasWidth, 0.0, kFormWidth); }

FormPlace formPlace(QSizeF canvas, double keyboard, double formHeight) {
  FormPlace place;
  place.topGap = keyboard > 0 ? 8 : 40;
  place.room = std::max(0.0, canvas.height() - std::max(0.0, keyboard));
  // A canvas narrower than the form (a window under about 960 pixels wide)
  // gets a form as wide as itself rather than one cut at both sides.
  place.width = formWidth(canvas.width());
  place.height = std::min(std::max(0.0, formHeight), std::max(0.0, place.room - 16));
  place.x = (canvas.width() - place.width) / 2;
  // Up as far as needed to keep 8 free above the keyboard, but never closer
  // than 8 to the top.
  place.y = std::max(8.0, std::min(place.topGap, place.room - 8 - place.height));
  return place;
}
