// The orvik looks as QML sees them (`Orvik.keyFace(...)`, `Orvik.lineLook(...)`):
// every face, colour, size and text choice of the orvik controls comes from
// here, so the controls only draw. Kinds, tints, tenders and actions are
// passed by their stored names; optional values are undefined when absent.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "keelson/theme/orvik_key_face.h"
#include "keelson/theme/orvik_style.h"

class OrvikLook : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Orvik)
  QML_SINGLETON
  Q_PROPERTY(OrvikStyle plain READ plain CONSTANT)
  Q_PROPERTY(OrvikStyle classic READ classic CONSTANT)
  Q_PROPERTY(OrvikStyle modern READ modern CONSTANT)
  Q_PROPERTY(QColor ground READ ground CONSTANT)

 public:
  using QObject::QObject;

  [[nodiscard]] OrvikStyle plain() const { return {}; }
  [[nodiscard]] OrvikStyle classic() const { return {true, false}; }
  [[nodiscard]] OrvikStyle modern() const { return {false, true}; }
  [[nodiscard]] QColor ground() const { return kOrvikGround; }

  // The style of a layout look by its stored name; undefined for "standard".
  Q_INVOKABLE QVariant styleForLook(const QString& look) const;

  // --- Faces and boxes ---
  Q_INVOKABLE QFont uiFont(const OrvikStyle& style, double size, int weight = 700, double letterSpacing = 0) const;
  Q_INVOKABLE QFont bigFont(const OrvikStyle& style, double size) const;
  Q_INVOKABLE OrvikBox card(const OrvikStyle& style) const { return orvikCard(style); }
  Q_INVOKABLE OrvikGradient saleGround(const OrvikStyle& style) const { return orvikSaleGround(style); }
  Q_INVOKABLE OrvikFieldFrame fieldFrame(const OrvikStyle& style) const { return orvikFieldDecoration(style); }
  // `colours` is a keyColours value or undefined.
  Q_INVOKABLE OrvikKeyFace keyFace(const OrvikStyle& style, const QString& kind, const QVariant& colours,
                                   bool lit) const;
  // {kind, colours} of a product key; `item` holds "id" and optional "tint".
  Q_INVOKABLE QVariantMap productLook(const QVariantMap& item, const QVariant& departmentColour,
                                      const QString& buttonTint) const;

  // --- Keys ---
  Q_INVOKABLE QVariantList keypadRows(const OrvikStyle& style) const;
  // The keypad keys' places, row by row: [{x, y, width, height}].
  Q_INVOKABLE QVariantList keypadPlaces(double width, double height) const;
  Q_INVOKABLE QVariantMap payFace(const QString& tender, double height) const;
  Q_INVOKABLE QString noteWords(double amountPence, const QVariant& label) const;
  // `item` holds "y", optional "label", "action" (stored id) and "tint".
  Q_INVOKABLE QVariantMap actionKey(const OrvikStyle& style, const QVariantMap& item, bool heldSales) const;
  Q_INVOKABLE QStringList topWordLines(const OrvikStyle& style, const QString& label, double size, int weight,
                                       double room) const;

  // --- Sale lines and totals ---
  Q_INVOKABLE QVariantMap lineLook(const OrvikStyle& style, const QVariantMap& state) const;
  Q_INVOKABLE QStringList headings(const OrvikStyle& style) const;
  // {nameX, nameWidth, quantityX, quantityWidth, priceX, priceWidth, totalX, totalWidth}
  Q_INVOKABLE QVariantMap cellColumns(double rowWidth) const;
  Q_INVOKABLE double quantityLabelSize(double rowWidth) const;
  Q_INVOKABLE QString customerLabel(const OrvikStyle& style) const;
  Q_INVOKABLE QString barcodeLabel(const OrvikStyle& style) const;
  Q_INVOKABLE QString quantityText(int quantity) const;
  Q_INVOKABLE QString itemCountText(int count) const;
  Q_INVOKABLE QVariantMap totals(const OrvikStyle& style, double totalPence, double changePence, int itemCount,
                                 double tenderedPence, const QVariant& leftToPayPence) const;

  // --- Grids and status line ---
  Q_INVOKABLE QVariantMap departmentGrid(int count, double width, double height) const;
  Q_INVOKABLE double departmentWordSize(const QString& name) const;
  Q_INVOKABLE QVariantMap quickKeyGrid(int count, double width, double height) const;
  // {size, lines}: how a quick key sets its words in `width` × `height`.
  Q_INVOKABLE QVariantMap quickKeyWords(const OrvikStyle& style, const QString& text, double width,
                                        double height) const;
  Q_INVOKABLE QString timeOf(const QDateTime& time) const;
  Q_INVOKABLE QString dateOf(const QDateTime& time) const;
  // `shiftStart` is a date or undefined.
  Q_INVOKABLE QString leadFor(const OrvikStyle& style, const QString& name, const QVariant& shiftStart) const;
};
