// The PLU a product being added takes, and what the PLU box tells staff about
// it. What the box shows is what is saved: a PLU staff typed, or else the
// proposed next free PLU the box was filled with.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/plu_rules.h"

// The PLU part of a product being added, as its draft keeps it.
struct PluChoice {
  // A valid PLU staff typed; none until they type one.
  std::optional<QString> plu{};
  // Another product holds that PLU.
  bool clash = false;

  bool operator==(const PluChoice&) const = default;
};

// Staff typed `text` in the PLU box: a valid PLU (1 to 6 digits) is kept, with
// whether another product holds it; anything else clears the choice.
PluChoice typedPlu(const QString& text, const QList<PluHolder>& holders);

// The PLU the box stands for: the typed one, else the box's text when it is a
// valid PLU (the untouched proposal); none for an empty or invalid box.
std::optional<QString> shownPlu(const PluChoice& choice, const QString& boxText);

// What a save does with the PLU.
struct PluSave {
  // The PLU saved with the product: exactly what the box shows.
  std::optional<QString> plu{};
  // Take the PLU from the product that holds it (which gets a new one).
  bool move = false;
  // The save stops with these words: the PLU is taken and may not be moved.
  std::optional<QString> refusal{};

  bool operator==(const PluSave&) const = default;
};

// The shown PLU checked against `holders`: a clash is moved only when staff
// may move PLUs and the holder is no kit; otherwise it stops the save.
PluSave pluSave(const PluChoice& choice, const QString& boxText, const QList<PluHolder>& holders, bool mayMove);

// "Used by <name>. Saving will give it a new PLU." when the holder's PLU may
// be moved, else "Used by <name>. Use another PLU."; none without a clash. A
// kit's PLU is never moved (the catalogue refuses), so a kit always asks for
// another PLU.
std::optional<QString> pluWarning(const std::optional<QString>& plu, const QList<PluHolder>& holders, bool mayMove);
