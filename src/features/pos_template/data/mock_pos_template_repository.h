// The layout of the demo till, held in memory: the scanning layout with one
// page of quick keys for demo products. Templates sent on its channel take its
// place, for every watch open and every watch opened later.
#pragma once

#include <QObject>

#include <memory>

#include "features/pos_template/data/pos_template_repository.h"

// Hands templates to every listener of the in-memory repository.
class PosTemplateChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void send(const PosTemplate& layout) { Q_EMIT sent(layout); }

 signals:
  void sent(const PosTemplate& layout);
};

class MockPosTemplateRepository final : public PosTemplateRepository {
 public:
  MockPosTemplateRepository(PosTemplate layout, std::shared_ptr<PosTemplateChannel> channel);

  std::unique_ptr<PosTemplateWatch> watchTemplate(PosTemplateListener onTemplate,
                                                  PosTemplateErrorListener onError = {}) override;

  // The built-in scanning layout whose one page holds ten product keys of the
  // demo shop, the last the carrier bag.
  static PosTemplate demoLayout();

 private:
  std::shared_ptr<PosTemplate> _held;
  std::shared_ptr<PosTemplateChannel> _channel;
  std::unique_ptr<QObject> _keeper;  // keeps the held template up to date with the channel
};
