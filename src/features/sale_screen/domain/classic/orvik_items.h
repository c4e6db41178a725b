// Which layout items the orvik looks draw their own way, and how their action
// keys behave: shown, lit and active. Every other item keeps the standard
// look's control. Pure values, so every kind can be checked in a table.
#pragma once

#include <QString>
#include <QStringList>

#include "keelson/pos_template/layout_item.h"

enum class OrvikView {
  none,  // the standard look's control draws the item
  search,
  saleLines,
  totals,
  statusLine,
  keypad,
  departmentKeys,
  quickKeys,
  actionKey,
  productKey,
  payKey,
  recordWastage,
  noteKey,
};
QString toText(OrvikView view);

struct OrvikItemInputs {
  bool wastage = false;
  // The ids of the till actions switched off on this till.
  QStringList actionsOff{};
  // The shop has refunds switched off: the refund key stays, unlit and inert.
  bool refundsOff = false;
  // The screen holds a quick-key page to show.
  bool quickKeyPage = false;
};

struct OrvikItemChoice {
  OrvikView view = OrvikView::none;
  // The name the view is found by; empty where it has none of its own.
  QString name{};

  bool operator==(const OrvikItemChoice&) const = default;
};

[[nodiscard]] OrvikItemChoice orvikItemFor(const LayoutItem& item, const OrvikItemInputs& inputs);

struct OrvikActionKeyState {
  bool lit = true;
  bool active = true;

  bool operator==(const OrvikActionKeyState&) const = default;
};

// `lineChosen`: a basket line is selected or the sale carries a cash line.
[[nodiscard]] OrvikActionKeyState orvikActionKeyState(TillAction action, bool refundsOff, bool lineChosen,
                                                      bool wastage);
