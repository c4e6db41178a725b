/*
 * Decides which source the key shows and passes a start on to the host. shownSource() feeds the
 * label, the icon and runShown(), choosing between the source last run and the default, with
 * _defaultJustSet settling which one wins. The host must have allowed a start through setControl()
 * before either way of running does anything.
 */
#include "features/product_check/presentation/check_button.h"

#include <QVariantMap>

CheckButton::CheckButton(DefaultCheck* defaults, CheckStarter& host, QObject* parent)
    : QObject(parent), _defaults(defaults), _host(host) {
  if (_defaults) connect(_defaults, &DefaultCheck::changed, this, &CheckButton::changed);
}

void CheckButton::setControl(bool busy, std::optional<CheckSource> lastSource, bool canStart) {
  _busy = busy;
  _lastSource = lastSource;
  _canStart = canStart;
  emit changed();
}

CheckSource CheckButton::defaultSource() const { return _defaults ? _defaults->source() : CheckSource::online; }

CheckSource CheckButton::shownSource() const {
  // After a run the key keeps offering that source until staff set a default.
  if (_lastSource && !_defaultJustSet) return *_lastSource;
  return defaultSource();
}

QString CheckButton::label() const { return _busy ? QStringLiteral("Checking…") : labelOf(shownSource()); }

QVariantList CheckButton::sources() const {
  QVariantList list;
  for (const CheckSource source : kCheckSources) {
    list << QVariantMap{{QStringLiteral("name"), nameOf(source)},
                        {QStringLiteral("label"), labelOf(source)},
                        {QStringLiteral("description"), descriptionOf(source)},
                        {QStringLiteral("shortLabel"), shortLabelOf(source)}};
  }
  return list;
}

void CheckButton::runShown() { runSource(shownSource()); }

void CheckButton::run(const QString& name) {
  if (const std::optional<CheckSource> source = checkSourceNamed(name)) runSource(*source);
}

void CheckButton::runSource(CheckSource source) {
  if (!_canStart) return;
  // A run ends the precedence of a freshly picked default: the source last run is shown again.
  _defaultJustSet = false;
  _host.startCheck(source);
}

void CheckButton::pickDefault(const QString& name) {
  const std::optional<CheckSource> source = checkSourceNamed(name);
  if (!source || !_defaults) return;
  // Set before pick(), so a change signal raised during it already finds the flag. The emit below
  // is still needed when the picked source was the default already, because then only this flag
  // alters the label.
  _defaultJustSet = true;
  auto picking = _defaults->pick(*source);
  emit changed();
}
