/*
 * Decides which PLU a new product is saved with and what happens when another product holds it.
 * The box's text goes through typedPlu as staff type, and pluSave later turns the kept choice or
 * the untouched proposal into a save, a move or a refusal.
 */
#include "features/product_check/domain/new_plu.h"

PluChoice typedPlu(const QString& text, const QList<PluHolder>& holders) {
  // Invalid text returns an empty choice, so an earlier valid PLU does not linger behind it.
  if (!PluRules::isValid(text)) return {};
  return {text, PluRules::clash(text, holders).has_value()};
}

std::optional<QString> shownPlu(const PluChoice& choice, const QString& boxText) {
  if (choice.plu) return choice.plu;
  if (PluRules::isValid(boxText)) return boxText;
  return std::nullopt;
}

PluSave pluSave(const PluChoice& choice, const QString& boxText, const QList<PluHolder>& holders, bool mayMove) {
  PluSave save;
  save.plu = shownPlu(choice, boxText);
  if (!save.plu) return save;
  const std::optional<PluHolder> holder = PluRules::clash(*save.plu, holders);
  if (!holder) return save;
  if (mayMove && !holder->isKit) {
    save.move = true;
  } else {
    // Passing false picks the "Use another PLU" words, which also suit a kit when staff may move
    // PLUs.
    save.refusal = pluWarning(save.plu, holders, false);
  }
  return save;
}

std::optional<QString> pluWarning(const std::optional<QString>& plu, const QList<PluHolder>& holders, bool mayMove) {
  if (!plu) return std::nullopt;
  const std::optional<PluHolder> holder = PluRules::clash(*plu, holders);
  if (!holder) return std::nullopt;
  if (mayMove && !holder->isKit) {
    return QStringLiteral("Used by ") + holder->name + QStringLiteral(". Saving will give it a new PLU.");
  }
  return QStringLiteral("Used by ") + holder->name + QStringLiteral(". Use another PLU.");
}
