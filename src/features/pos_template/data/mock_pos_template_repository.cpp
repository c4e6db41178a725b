#include "features/pos_template/data/mock_pos_template_repository.h"

#include "keelson/pos_template/built_in_layouts.h"

namespace {

// A watch keeps the channel it listens to alive.
class ChannelWatch final : public PosTemplateWatch {
 public:
  explicit ChannelWatch(std::shared_ptr<PosTemplateChannel> channel) : _channel(std::move(channel)) {}

 private:
  std::shared_ptr<PosTemplateChannel> _channel;
};

QuickKey productKey(const char* productId, const char* label = nullptr) {
  QuickKey key{QuickKeyKind::product, QString::fromLatin1(productId)};
  if (label) key.label = QString::fromLatin1(label);
  return key;
}

}  // namespace

MockPosTemplateRepository::MockPosTemplateRepository(PosTemplate layout, std::shared_ptr<PosTemplateChannel> channel)
    : _held(std::make_shared<PosTemplate>(std::move(layout))),
      _channel(std::move(channel)),
      _keeper(std::make_unique<QObject>()) {
  // Connected before any watch, so the held template is already the new one
  // when the watches hear of it.
  QObject::connect(_channel.get(), &PosTemplateChannel::sent, _keeper.get(),
                   [held = _held](const PosTemplate& layout) { *held = layout; });
}

std::unique_ptr<PosTemplateWatch> MockPosTemplateRepository::watchTemplate(PosTemplateListener onTemplate,
                                                                           PosTemplateErrorListener /*onError*/) {
  auto watch = std::make_unique<ChannelWatch>(_channel);
  QObject::connect(_channel.get(), &PosTemplateChannel::sent, watch.get(), onTemplate);
  onTemplate(*_held);
  return watch;
}

PosTemplate MockPosTemplateRepository::demoLayout() {
  QuickKeyPage page;
  page.name = QStringLiteral("Quick keys");
  // News, hot food and drinks first, as a corner shop's counter has them.
  page.keys = {productKey("p17"), productKey("p9"),  productKey("p6"), productKey("p4"),  productKey("p2"),
               productKey("p8"),  productKey("p10"), productKey("p1"), productKey("p19"), productKey("p13", "Bag 10p")};
  return builtInById(QStringLiteral("convenience"))->copyWith({.quickKeyPages = QList<QuickKeyPage>{page}});
}

std::shared_ptr<PosTemplateRepository> demoPosTemplateRepository(ProviderContainer& /*container*/) {
  return std::make_shared<MockPosTemplateRepository>(MockPosTemplateRepository::demoLayout(),
                                                     std::make_shared<PosTemplateChannel>());
}
