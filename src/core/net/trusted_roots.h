// The root certificates the till trusts on top of the PC's own, so that its
// HTTPS connections (the REST API, the sync service, downloads) reach the
// maker's servers even on a PC whose certificate store lacks their roots.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TrustedRoot {
  // The name the failure texts use ("ISRG Root X1").
  QString name;
  QByteArray pem;
};

// ISRG Root X1 and ISRG Root X2, in that order.
const std::vector<TrustedRoot>& extraRoots();

// Adds the extra roots to the process-wide trust of every TLS connection made
// afterwards, next to the roots the platform trusts. Gives one text per root
// that could not be added (root name + ": " + why); empty when all were.
QStringList trustExtraRoots();
// The same for any roots.
QStringList trustRoots(const std::vector<TrustedRoot>& roots);
