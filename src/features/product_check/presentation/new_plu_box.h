// The PLU box of a form that adds a product: it reads which products hold a
// PLU, fills itself once with the next free PLU unless staff typed first,
// keeps what staff type as the draft's PLU with whether it clashes, and words
// the warning under the box. It tells the save what to do with the PLU it
// shows: keep it, move it from its holder (only when staff may), or refuse.
// Before a product is added on the till (where a clashing PLU can't be
// moved), the save step asks it to check the PLU again against the holders as
// they are then, so no two products end up with one PLU.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/product_check/domain/new_plu.h"
#include "features/sale/data/catalogue_repository.h"

class NewPluBox : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the form it belongs to")
  // The box's text.
  Q_PROPERTY(QString text READ text NOTIFY changed)
  // The proposed PLU in six digits, or empty before the holders are read or
  // when no PLU is free.
  Q_PROPERTY(QString proposal READ proposal NOTIFY changed)

 public:
  explicit NewPluBox(QObject* parent = nullptr);

  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QString proposal() const;
  [[nodiscard]] const QList<PluHolder>& holders() const { return _holders; }
  // The next free PLU as plain digits.
  [[nodiscard]] const std::optional<QString>& next() const { return _next; }

  // Reads the PLU holders and proposes the next free PLU; only the first
  // proposal is written into the box, and only into an empty box. A failed
  // read is reported and changes nothing. Nothing changes once disposed.
  QCoro::Task<> load(CatalogueRepository& catalogue);

  // Staff changed the box's text: it becomes the box's text, and `draft`
  // keeps it when it is a valid PLU (with the clash flag), else loses both.
  void typed(PluChoice& draft, const QString& text);
  // The warning under the box for the typed PLU, else the proposal shown.
  [[nodiscard]] std::optional<QString> warning(const PluChoice& draft, bool mayMove) const;
  // What the save does with the PLU: exactly what the box shows, moved
  // from its holder only when `mayMove` allows it, else refused.
  [[nodiscard]] PluSave toSave(const PluChoice& draft, bool mayMove) const;

  // Reads the holders again and checks the PLU to save against them; called
  // at the moment of saving, so a PLU taken since the box was filled is
  // caught. Only the cloud can move a PLU from its holder (`mayMove`); on the
  // till any clash gives a refusal. A failed read throws, so the save stops
  // rather than risk a second product with the same PLU.
  QCoro::Task<PluSave> recheck(CatalogueRepository& catalogue, PluChoice draft, bool mayMove = false);

  // The form has ended: late answers change nothing.
  void dispose();

 signals:
  void changed();

 private:
  void take(const QList<PluHolder>& holders);

  QString _text;
  QList<PluHolder> _holders;
  std::optional<QString> _next;
  bool _disposed = false;
};
