// Where the till asks for the pictures and videos of the display's slides to
// be kept on this PC, so the display process finds them in its cache folder.
#pragma once

#include <QStringList>

class DisplayMediaKeeper {
 public:
  virtual ~DisplayMediaKeeper() = default;
  // Fetches the addresses not yet kept and lets go of those no longer asked
  // for. Returns at once: nobody waits for the fetching.
  virtual void keep(QStringList addresses) = 0;
};
