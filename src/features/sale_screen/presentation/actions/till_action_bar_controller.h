// The action bar's C++ side: the entries the layout places, in order, each
// with its words, icon, whether it can be tapped and the on-hold dot, as the
// bar draws them; a tap runs the entry's operation.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include "features/sale_screen/session/till_actions.h"

class TillActionBarController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with the sale screen's till actions")
  // Each: {id, label, icon, enabled, heldDot, key}; key is the entry's objectName.
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

 public:
  // `actions` must outlive the bar. `anyOnHold` says whether a sale is on hold.
  TillActionBarController(TillActions& actions, std::function<bool()> anyOnHold, QObject* parent = nullptr);

  [[nodiscard]] QVariantList entries() const { return _entries; }

  // Builds the entries again: call when the settings, layout, wastage mode,
  // the person signed in or the held sales change.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void run(const QString& id);

 signals:
  void entriesChanged();

 private:
  TillActions& _actions;
  std::function<bool()> _anyOnHold;
  QVariantList _entries;
};
