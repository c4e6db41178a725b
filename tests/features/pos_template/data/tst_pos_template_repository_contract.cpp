// What every layout store does alike, run against the till database's and the
// demo shop's: a watch hears the layout in force, then every layout chosen
// while it is open, a watch opened later hears the latest, and a watch that
// has ended hears nothing more. The database shows a layout in a look not yet
// offered as the fallback while the demo store shows any look it is given
// (the screens' tests of every look rely on that), so only the offered look
// is compared.
#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "core/db/till_db_fixture.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/pos_template/data/powersync_pos_template_repository.h"
#include "keelson/json_fields.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "support/store_contract.h"
#include "support/till_fixture.h"

namespace {

// A layout document in the offered look; its page name tells one from another.
QString document(const QString& pageName) {
  return QStringLiteral(
             R"({"version":4,"look":"orvik","name":"Doc","sale":{"grid":{"quickKeys":[{"name":"%1","keys":[{"productId":"p1"}]}]}}})")
      .arg(pageName);
}

class Subject {
 public:
  // Either store starts with the built-in layout of the offered look.
  explicit Subject(const QString& kind) {
    if (!isDatabase(kind)) {
      _channel = std::make_shared<PosTemplateChannel>();
      layouts = std::make_unique<MockPosTemplateRepository>(*builtInById(QStringLiteral("orvik")), _channel);
      return;
    }
    _till = std::make_unique<TillDbFixture>();
    layouts = std::make_unique<PowerSyncPosTemplateRepository>(
        _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); });
    _till->keep("organisations", "o1", {{"name", "Corner Group"}, {"pos_template_id", "orvik"}});
    _till->keep("sites", "s1", {{"organisation_id", "o1"}, {"name", "Corner Shop"}});
  }

  // The shop's own layout `id` named `name`, with one page of quick keys named `pageName`, is put in force.
  void choose(const QString& id, const QString& name, const QString& pageName) const {
    if (_channel) {
      const OrderedJson parsed = OrderedJson::parse(document(pageName).toStdString());
      _channel->send(PosTemplate::fromJson(parsed, id, name));
      return;
    }
    _till->keep("pos_templates", id, {{"organisation_id", "o1"}, {"name", name}, {"config", document(pageName)}});
    _till->keep("sites", "s1", {{"organisation_id", "o1"}, {"name", "Corner Shop"}, {"pos_template_id", id}});
  }

  // Lets every change already made reach the watches.
  void settle() const {
    // A read on the database runs after any watched query it would have woken.
    if (_till) (void)_till->rows(QStringLiteral("SELECT 1"));
    QCoreApplication::processEvents();
  }

  std::unique_ptr<PosTemplateRepository> layouts;

 private:
  std::unique_ptr<TillDbFixture> _till;
  std::shared_ptr<PosTemplateChannel> _channel;
};

QString firstPage(const PosTemplate& layout) {
  return layout.quickKeyPages.isEmpty() ? QString() : layout.quickKeyPages.first().name;
}

}  // namespace

class TestPosTemplateRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void watchesHearTheLayoutInForceUntilTheyEnd_data() { addStoreKinds(); }
  void watchesHearTheLayoutInForceUntilTheyEnd() {
    QFETCH(QString, kind);
    const Subject subject(kind);
    Heard<PosTemplate> first;
    auto firstWatch = subject.layouts->watchTemplate(first.listener());
    QTRY_COMPARE(first.last().id, QStringLiteral("orvik"));
    QCOMPARE(first.last().name, QStringLiteral("Vantrel Classic"));

    subject.choose(QStringLiteral("t-shop"), QStringLiteral("Counter"), QStringLiteral("Shop keys"));
    QTRY_COMPARE(first.last().id, QStringLiteral("t-shop"));
    QCOMPARE(first.last().name, QStringLiteral("Counter"));
    QCOMPARE(firstPage(first.last()), QStringLiteral("Shop keys"));

    Heard<PosTemplate> second;
    auto secondWatch = subject.layouts->watchTemplate(second.listener());
    QTRY_COMPARE(second.last().id, QStringLiteral("t-shop"));
    // Both read the layout alike, to its last key.
    QVERIFY(second.last().toJson() == first.last().toJson());

    firstWatch.reset();
    subject.settle();
    const qsizetype firstHeard = first.values.size();
    subject.choose(QStringLiteral("t-late"), QStringLiteral("Late"), QStringLiteral("Late keys"));
    QTRY_COMPARE(firstPage(second.last()), QStringLiteral("Late keys"));
    subject.settle();
    QCOMPARE(first.values.size(), firstHeard);
  }
};

QTEST_GUILESS_MAIN(TestPosTemplateRepositoryContract)
#include "tst_pos_template_repository_contract.moc"
