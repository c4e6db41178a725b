// The till steps that not every member of staff may take, each with the
// permission it needs, the label written into an approval's journal entry and,
// for a few, the sentence shown to the person asked to approve. `mayDo` is the
// plain yes-or-no that screens use to decide whether to offer a step at all.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/auth/domain/staff_member.h"
#include "keelson/cash/till_settings.h"

// Known by name, like every enumeration of the till.
enum class PosAction {
  voidTransaction,
  shortChange,
  lineDiscount,
  priceOverride,
  priceReduce,
  priceRaise,
  departmentSale,
  enterPrice,
  reconcile,
  backOffice,
  seeCustomers,
  editCustomers,
  approveVariance,
  reopenTill,
  signInAfterShiftEnd,
  refund,
  refundAfterLimit,
  refundWithoutReceipt,
  closeTill,
  paidOut,
  floatTopUp,
  noSale,
  saleLeftOpen,
  remoteSupport,
  priceCheck,
  editProduct,
  findReceipt,
  reprint,
  paidIn,
  safeDrop,
  wastage,
  quickAdd,
  trainingMode,
  adminMenu,
  cardByHand,
};

QString toText(PosAction action);
std::optional<PosAction> posActionFromText(const QString& name);
// All 35, in declared order.
const QList<PosAction>& allPosActions();

// The permission the step needs, or none for a step anyone signed in may take.
// Voiding a whole sale needs the void permission and taking over a sale left
// open needs its own, so that neither can be done without someone entitled.
[[nodiscard]] std::optional<TillPermission> permissionOf(PosAction action);
// A short text naming the step, as the approval's journal entry records it.
[[nodiscard]] QString labelOf(PosAction action);
// The sentence shown to the approver, or none.
[[nodiscard]] std::optional<QString> why(PosAction action);

// Whether the person may take the step. Never fails, never asks anyone.
[[nodiscard]] bool mayDo(const StaffMember& member, PosAction action);

// Whether the shop lets the step happen at all, whoever asks: a shop that has
// switched transaction voids off refuses them even to an owner.
[[nodiscard]] bool shopAllows(PosAction action, const TillSettings& settings);

// Whether a price keyed at the till may be kept as the product's price for
// the rest of the shop day: only someone who may override prices sets one.
[[nodiscard]] bool mayKeepPriceForToday(const StaffMember& member);
