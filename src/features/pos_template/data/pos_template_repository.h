// Which till layout is in force: the store that tells the sale screen the
// layout template to draw, and tells it again whenever the shop's or the
// business's choice, or the chosen document, changes. The till reads it from
// its database; demos hold one layout in memory.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

#include "keelson/platform/provider_container.h"
#include "keelson/pos_template/pos_template.h"

// A live read of the layout in force: it calls its listener with every new
// template until it is destroyed. The first template may arrive before the
// call that made the watch returns.
class PosTemplateWatch : public QObject {
 public:
  using QObject::QObject;
};

using PosTemplateListener = std::function<void(const PosTemplate&)>;
// Told of a failed read of the database; the watch goes on and answers again
// at the next change.
using PosTemplateErrorListener = std::function<void(const std::exception_ptr&)>;

class PosTemplateRepository {
 public:
  virtual ~PosTemplateRepository() = default;

  // The template in force, at once and again after every change that can
  // affect it. Without an error listener a failed read is reported.
  [[nodiscard]] virtual std::unique_ptr<PosTemplateWatch> watchTemplate(PosTemplateListener onTemplate,
                                                                        PosTemplateErrorListener onError = {}) = 0;
};

// The demo layout in memory; start-up puts the database's in its place.
std::shared_ptr<PosTemplateRepository> demoPosTemplateRepository(ProviderContainer& container);

inline const Provider<PosTemplateRepository> posTemplateRepositoryProvider{"posTemplateRepositoryProvider",
                                                                           demoPosTemplateRepository};
