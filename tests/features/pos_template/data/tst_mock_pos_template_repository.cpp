// The demo till's layout in memory: the scanning layout with ten demo product
// keys, delivered at once to every watch and followed by the templates sent on
// its channel.
#include <QTest>

#include <memory>

#include "core/demo/mock_store.h"
#include "features/pos_template/data/mock_pos_template_repository.h"

namespace {

struct Heard {
  QList<PosTemplate> templates;

  PosTemplateListener listener() {
    return [this](const PosTemplate& layout) { templates << layout; };
  }
  [[nodiscard]] QStringList names() const {
    QStringList names;
    for (const PosTemplate& layout : templates) names << layout.name;
    return names;
  }
};

PosTemplate named(const char* name) {
  PosTemplate layout = MockPosTemplateRepository::demoLayout();
  layout.name = QString::fromLatin1(name);
  return layout;
}

}  // namespace

class TestMockPosTemplateRepository : public QObject {
  Q_OBJECT
 private slots:
  void demoLayoutHoldsTenKeysOfDemoProducts() {
    const PosTemplate layout = MockPosTemplateRepository::demoLayout();
    QCOMPARE(layout.id, QStringLiteral("convenience"));
    QCOMPARE(layout.source, GridSource::quickKeys);
    QCOMPARE(layout.quickKeyPages.size(), 1);
    const QuickKeyPage& page = layout.quickKeyPages.first();
    QCOMPARE(page.name, QStringLiteral("Quick keys"));
    QCOMPARE(page.keys.size(), 10);

    // Every key must sell something the demo shop has, or the demo till shows dead keys.
    const MockStore store;
    for (const QuickKey& key : page.keys) {
      QCOMPARE(key.kind, QuickKeyKind::product);
      QVERIFY2(store.products.contains(key.refId), qPrintable(key.refId));
    }
    for (qsizetype i = 0; i < 9; ++i) QCOMPARE(page.keys[i].label, std::optional<QString>());
    const QuickKey& bag = page.keys.last();
    QCOMPARE(bag.label, std::optional<QString>("Bag 10p"));
    QCOMPARE(store.products[bag.refId].pricePence, std::optional<std::int64_t>(10));
  }

  void watchesHearTheHeldTemplateThenEverySentOne() {
    auto channel = std::make_shared<PosTemplateChannel>();
    MockPosTemplateRepository repository(named("first"), channel);
    Heard a;
    auto watchA = repository.watchTemplate(a.listener());
    QCOMPARE(a.names(), QStringList{"first"});

    channel->send(named("second"));
    Heard b;
    auto watchB = repository.watchTemplate(b.listener());
    // A watch opened later starts from the template in force, not the first one.
    QCOMPARE(b.names(), QStringList{"second"});

    watchA.reset();
    channel->send(named("third"));
    QCOMPARE(a.names(), (QStringList{"first", "second"}));
    QCOMPARE(b.names(), (QStringList{"second", "third"}));
  }

  void containerStartsWithTheDemoLayout() {
    ProviderContainer container;
    Heard heard;
    auto watch = container.read(posTemplateRepositoryProvider)->watchTemplate(heard.listener());
    QCOMPARE(heard.templates.size(), 1);
    QCOMPARE(heard.templates.first().quickKeyPages, MockPosTemplateRepository::demoLayout().quickKeyPages);
  }
};

QTEST_GUILESS_MAIN(TestMockPosTemplateRepository)
#include "tst_mock_pos_template_repository.moc"
