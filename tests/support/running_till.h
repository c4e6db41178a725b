// The demo till on the PC, signed in on an open shift, showing its screens in
// a window of its own: what the tests that drive the running sale screen
// share.
#pragma once

#include <QQuickItem>
#include <QTest>

#include <functional>
#include <memory>

#include "app/routes/pos_app.h"
#include "app/routes/sale_screen_parts.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/start/composition_root.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_remote_support.h"
#include "support/qml_harness.h"
#include "support/running_screens.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/till_window.h"

inline bool shown(QQuickItem* item) { return item && item->isVisible(); }

struct RunningTill {
  StartPc pc;
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<FakeRemoteHost> remoteHost = std::make_shared<FakeRemoteHost>();
  std::shared_ptr<FakeRemoteRepository> remoteRequests = std::make_shared<FakeRemoteRepository>();
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<PosApp> app;
  std::unique_ptr<QmlHarness> ui;

  // `more` overrides further session values.
  explicit RunningTill(const StaffMember& signedIn = demoStaff().at(2),
                       std::function<void(ProviderContainer&)> more = {}) {
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    demo.overrides.push_back([this, more](ProviderContainer& c) {
      if (more) more(c);
      c.overrideWithValue(mockStoreProvider, shop);
      c.overrideWithValue<TillSound>(tillSoundProvider, std::make_shared<QuietSound>());
      c.overrideWithValue<RemoteHost>(remoteHostProvider, remoteHost);
      c.overrideWithValue<RemoteSupportRepository>(remoteSupportRepositoryProvider, remoteRequests);
    });
    remoteRequests->states.push_back([] { return RemoteSupportAnswer{}; });
    container = demo.makeContainer();
    container->read(tillIdentityProvider)->set(sampleTillIdentity());
    Shift shift;
    shift.id = QStringLiteral("shift-1");
    shift.openedBy = signedIn.id;
    shift.openedAt = tillNow();
    container->read(currentShiftProvider)->set(shift);
    container->read(currentStaffProvider)->set(signedIn);
  }
  ~RunningTill() {
    ui.reset();
    app.reset();
    container.reset();
  }

  // Shows the till's screens; true once the sale screen is up.
  bool show() {
    app = std::make_unique<PosApp>(*container);
    ui = std::make_unique<QmlHarness>();
    if (!ui->load(kTillWindowQml, {{QStringLiteral("app"), QVariant::fromValue(app.get())}})) {
      qWarning() << ui->errors();
      return false;
    }
    return pumpUntil([this] { return app->location() == QStringLiteral("/sale") && find("sale-route"); });
  }

  [[nodiscard]] QQuickItem* find(const char* name) const { return ui->find(QString::fromLatin1(name)); }
  [[nodiscard]] std::shared_ptr<BasketNotifier> basket() const { return container->read(basketProvider); }
  [[nodiscard]] SaleScreenParts* parts() const {
    return qobject_cast<SaleScreenParts*>(find("sale-route")->property("controller").value<QObject*>());
  }
  [[nodiscard]] QObject* screen() const { return parts()->screen(); }
  [[nodiscard]] BasketLinePtr firstLine() const { return basket()->basket()->lines.front(); }

  // Keys as a scanner sends them: a burst a few milliseconds apart, then Enter.
  void burst(const QString& code) {
    for (const QChar c : code) {
      ui->type(QString(c));
      pc.clock.advance(Millis(8));
    }
    ui->key(Qt::Key_Return);
  }

  void scan(const QString& code) {
    ui->type(code);
    ui->key(Qt::Key_Return);
    pc.clock.advance(Millis(1000));
    ui->settle();
  }

  // A tap on a line of the sale, as its row hands it to the screen.
  void tapLine(const QString& lineId) {
    QVERIFY(QMetaObject::invokeMethod(screen(), "tapLine", Q_ARG(QString, lineId)));
    ui->settle();
    ui->finishAnimations();
  }

  // Lets the screens settle, then moves the clock on to the next timer (a
  // second at most), until `done` holds.
  template <typename Done>
  bool pumpUntil(Done done, int rounds = 60) {
    return pumpScreens(ui.get(), pc.clock, done, rounds, 30);
  }
};

