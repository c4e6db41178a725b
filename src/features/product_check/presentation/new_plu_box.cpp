/*
 * Keeps the PLU box's text and the last read list of holders, and judges a draft PLU against them.
 * Both load and recheck feed fresh holders through take, while typed, warning and toSave use
 * whatever list is stored, which is empty until a read succeeds. The draft itself belongs to the
 * caller and is passed in each time.
 */
#include "features/product_check/presentation/new_plu_box.h"

#include <QPointer>

#include <exception>

#include "keelson/errors.h"

NewPluBox::NewPluBox(QObject* parent) : QObject(parent) {}

QString NewPluBox::proposal() const { return _next ? PluRules::show(*_next) : QString(); }

void NewPluBox::take(const QList<PluHolder>& holders) {
  QList<QString> inUse;
  inUse.reserve(holders.size());
  for (const PluHolder& holder : holders) inUse << holder.pluCode;
  // Has to be read before _next is overwritten below. If no PLU was free earlier, a later proposal
  // still counts as the first.
  const bool firstProposal = !_next.has_value();
  _holders = holders;
  _next = PluRules::next(inUse);
  // Only the first proposal goes into the box: a later one must not replace
  // a PLU staff have already seen, and typed text is theirs.
  if (firstProposal && _next && _text.isEmpty()) _text = PluRules::show(*_next);
}

QCoro::Task<> NewPluBox::load(CatalogueRepository& catalogue) {
  QPointer<NewPluBox> self(this);
  QList<PluHolder> holders;
  try {
    auto reading = catalogue.pluHolders();
    holders = co_await reading;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read product codes for add product"));
    co_return;
  }
  // The box may be destroyed during the read, so self is tested before the member _disposed is
  // touched.
  if (!self || _disposed) co_return;
  take(holders);
  emit changed();
}

void NewPluBox::typed(PluChoice& draft, const QString& text) {
  // Judged again even when the text is unchanged, since the holders may have been replaced since.
  draft = typedPlu(text, _holders);
  if (text == _text) return;
  _text = text;
  emit changed();
}

std::optional<QString> NewPluBox::warning(const PluChoice& draft, bool mayMove) const {
  return pluWarning(shownPlu(draft, _text), _holders, mayMove);
}

PluSave NewPluBox::toSave(const PluChoice& draft, bool mayMove) const {
  return pluSave(draft, _text, _holders, mayMove);
}

QCoro::Task<PluSave> NewPluBox::recheck(CatalogueRepository& catalogue, PluChoice draft, bool mayMove) {
  QPointer<NewPluBox> self(this);
  // Copied before the wait, so typing during the read, or the box's destruction, cannot alter what
  // is checked.
  const QString boxText = _text;
  auto reading = catalogue.pluHolders();
  const QList<PluHolder> holders = co_await reading;
  if (self && !_disposed) {
    take(holders);
    emit changed();
  }
  PluSave answer = pluSave(draft, boxText, holders, mayMove);
  co_return answer;
}

void NewPluBox::dispose() { _disposed = true; }
