// The input rules of the product form's boxes and when a box may be typed
// into: what each keystroke leaves in the barcode, PLU, stock count and price
// boxes, the price shown from its digits, and the words the boxes show.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/sale_unit.h"

// Digits only, one code scanned several times in a row cut back to that
// code, at most 18 characters.
QString barcodeFormatted(const QString& text);
// Digits only, at most 6.
QString pluFormatted(const QString& text);
// What the stock count box keeps after a change from `previous` to `typed`:
// whole units take digits only (at most 6); a unit with decimals refuses any
// text that is not up to 6 digits with up to 3 decimals.
QString stockCountFormatted(const QString& previous, const QString& typed, SaleUnit unit);
// Whether a stock count in that unit takes a decimal point.
bool stockHasDecimals(SaleUnit unit);
// The word after the stock count: "units" for goods sold each, else the unit's word.
QString stockSuffix(SaleUnit unit);

// The price box after a change: its digits (leading zeros dropped) shown with
// two implied decimals, or three per 100 g; more than 6 digits keep the
// previous text; no digits give the empty text.
QString priceDigitsFormatted(const QString& previous, const QString& typed, bool per100g);
// Digits as a price per 100 g with three implied decimals, at most 8 digits:
// 1234 gives 1.234, 5 gives 0.005.
QString per100gFromDigits(const QString& text);
// The price box's digits shown again in the other mode; the pence stay.
QString priceReformatted(const QString& text, bool per100g);
// The price box's text for a price from outside the box (a catalogue's
// answer, a results cell, the online price): it passes the rules typed digits
// do, so a price below a penny or of more than 6 digits gives none and the
// box is left as it was.
std::optional<QString> takenPriceText(std::int64_t pence);
// A price with no digit 1 to 9 is no price.
bool priceMissing(const QString& text);

// A box that may not be typed into: read-only or locked by its owner, or
// guarded on a form that may not change the product.
bool effectivelyReadOnly(bool readOnly, bool locked, bool guarded, bool editable);
