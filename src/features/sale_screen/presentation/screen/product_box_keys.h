// The keys that reach the product box, and those meant for it that reach no
// field: staff typing, a scanner's bursts, pasted codes and the number pad,
// each code they make handed to the scan pipeline.
#pragma once

#include <QObject>
#include <QString>

#include "core/hardware/scan_reader.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/presentation/screen/age_check_prompt.h"
#include "features/sale_screen/presentation/screen/product_box_text.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/scan_pipeline.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"
#include "keelson/platform/clock.h"

class ProductBoxKeys : public QObject {
  Q_OBJECT

 public:
  // A pause this long ends a swiped card's track.
  static constexpr Millis kSwipePause{1000};
  // Keys closer than this, reaching no product box, look like a scanner's.
  static constexpr Millis kLostKeyGap{60};
  static constexpr int kLostKeysReported = 6;

  // `basket` may be none; the rest outlive the keys.
  ProductBoxKeys(BasketNotifier* basket, const ProductBoxLayout& layout, ProductBoxText& box, ScanPipeline& pipeline,
                 const AgeCheckPrompt& ageCheck, ScreenFeedback& screen, QObject* parent = nullptr);

  // A key pressed in the product box; true when it is taken (a scanner's
  // burst, or any key while something stands over the screen).
  bool keyDown(const QString& text, bool enter);
  // A key pressed where no product box takes it: characters are collected
  // and Enter hands them on as a scan.
  bool wedgeKeyDown(const QString& text, bool enter);
  // A printable key that reached the screen while no text field had the
  // focus: six in a quick run are reported once, as a scan gone nowhere.
  void keyWentNowhere(const QString& text);
  // The box's text as edited by staff (typing, deleting, pasting).
  void textEdited(const QString& text);
  // The box's own Enter.
  void submitSearch();
  // The box's clear button.
  void clearSearch();
  // One key of the number pad ("0" to "9", "00", ".", "back", "clear", "enter", "times").
  void keypadKey(const QString& key);

 signals:
  void scanKeysLost(const QString& focus);

 private:
  BasketNotifier* _basket;
  const ProductBoxLayout& _layout;
  ProductBoxText& _box;
  ScanPipeline& _pipeline;
  const AgeCheckPrompt& _ageCheck;
  ScreenFeedback& _screen;

  ScanKeyFilter _scanKeys;
  WedgeBuffer _wedge;
  Instant _lastKeyAt{};
  int _fastKeys = 0;
  Instant _lastLostKeyAt{};
};
