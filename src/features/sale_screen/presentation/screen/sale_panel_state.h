// The sale panel: its lines and amounts drawn again from the basket at each
// change, and the taps on a line, its plus and minus, Charge and the wastage
// keys.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_screen/presentation/screen/sale_lines_model.h"
#include "features/sale_screen/presentation/screen/sale_panel_texts.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "features/sale_screen/presentation/screen/screen_feedback.h"

class SalePanelState : public QObject {
  Q_OBJECT

 public:
  // `basket` and `endedOnShow` may be none (a panel that stays empty, or
  // one that never shows the last sale's figures); the rest outlive the panel.
  SalePanelState(BasketNotifier* basket, SaleEndedOnShowNotifier* endedOnShow, const SaleSeller& seller,
                 WastageKeys& wastageKeys, ScreenFeedback& screen, QObject* parent = nullptr);

  // The live lines' rows, kept in step with the basket row by row.
  [[nodiscard]] SaleLinesModel* lines() const { return _lines; }
  [[nodiscard]] const SalePanelTexts& texts() const { return _texts; }

  // A line tapped: selected, and its dialog asked for.
  void tapLine(const QString& lineId);
  // A line's plus or minus.
  void stepLine(const QString& lineId, int delta);
  void chargeTapped();
  void recordWastage() { _wastageKeys.recordWastage(); }
  void stopWastage() { _wastageKeys.stopWastage(); }
  // The lines and texts drawn again, as after a change of the basket.
  void redraw() { _basketChanged(); }

 signals:
  void changed();
  // A line was added: the list shows its end.
  void lineAdded();
  // The selection moved to the live line `id` of `ids` (the live lines in
  // order) without a line being added: the list brings it into view.
  void lineSelected(const QString& id, const QStringList& ids);
  void editLineWanted(const QString& lineId);
  void chargeWanted();

 private:
  void _basketChanged();

  BasketNotifier* _basket;
  SaleEndedOnShowNotifier* _endedOnShow;
  const SaleSeller& _seller;
  WastageKeys& _wastageKeys;
  ScreenFeedback& _screen;
  SaleLinesModel* _lines;
  SaleLineRowsKept _keptRows;
  // The sale the lines belong to: another sale replaces them all at once.
  std::optional<QString> _saleId;
  SalePanelTexts _texts;
  int _liveLines = 0;
  QString _selectedLine;
};
