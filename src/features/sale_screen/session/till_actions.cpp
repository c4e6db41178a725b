/*
 * Builds the parts that carry out the till's actions over one shared context, and answers for all
 * of them whether a sale is under way.
 */
#include "features/sale_screen/session/till_actions.h"

#include <utility>

// The context must come first, since each part is built from it. It already refers to this owner,
// whose later parts do not exist yet while the earlier ones are constructed.
TillActions::TillActions(TillActionPlaces places, TillCollaborators with, QObject* parent)
    : QObject(parent),
      _context{std::move(places), with, *this},
      _doors(std::make_unique<TillDoors>(_context)),
      _sale(std::make_unique<OpenSaleActions>(_context)),
      _charging(std::make_unique<ChargeActions>(_context)),
      _cash(std::make_unique<CashActions>(_context)),
      _wastage(std::make_unique<WastageActions>(_context)),
      _shift(std::make_unique<ShiftActions>(_context)) {}

TillActions::~TillActions() = default;

bool TillActions::saleOpen() const {
  SaleOpenFacts facts;
  facts.basketEmpty = _context.places.basket.empty();
  facts.cashLine = !_context.places.cashLines.lines().isEmpty();
  facts.tendersWithoutSale = _context.with.session.tendersTaken();
  facts.saving = _context.with.session.paymentSaving();
  facts.paying = paying();
  return ::saleOpen(facts);
}

bool TillActions::refuseWhileSelling() {
  if (!saleOpen()) return false;
  emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
  emit refocus();
  return true;
}
