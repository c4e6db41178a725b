// The demo till on the PC, signed in on an open shift, showing its screens in
// a window of its own: what the tests that drive the running sale screen
// share. A test's own till derives from TillOnShift and says in TillOptions
// what it starts differently.
#pragma once

#include <QByteArray>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include "app/routes/pos_app.h"
#include "app/routes/sale_screen_parts.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/start/composition_root.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/format/shop_time.h"
#include "support/fake_remote_support.h"
#include "support/qml_harness.h"
#include "support/running_screens.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/till_window.h"

inline bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The keypad key reading `text` in the dialog on show.
inline QQuickItem* padKey(QmlHarness& ui, const QString& text) {
  QList<QQuickItem*> pending{ui.window()->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

// A copy of the demo shop's product `from`, as `id` with `barcode`, that
// neither the shop nor the organisation has priced; put in `shop`.
inline Product unpricedCopy(MockStore& shop, const QString& from, const QString& id, const QString& barcode) {
  Product copy = shop.products.value(from);
  copy.id = id;
  copy.barcode = barcode;
  copy.pricePence = std::nullopt;
  copy.organisationPricePence = std::nullopt;
  shop.products.insert(copy.id, copy);
  return copy;
}

// What a test starts its till with, where it differs from the demo till.
struct TillOptions {
  StaffMember signedIn = demoStaff().at(2);
  // The shift opens at the PC's time as the till starts unless it is given.
  std::optional<Instant> shiftOpenedAt = std::nullopt;
  // A shop of the till's own unless one is given, say one that outlives a
  // restart.
  std::shared_ptr<MockStore> shop = nullptr;
  // Further session values; they come after the till's own, so they win.
  std::function<void(ProviderContainer&)> overrides = nullptr;
  QByteArray windowQml = kTillWindowQml;
  // The item whose arrival shows the sale screen is up.
  const char* saleScreen = "sale-route";
  // How long the screens stay still before the clock moves on.
  int quietMs = 30;
};

// The demo till on `pc`, signed in on an open shift, selling from the demo
// shop's records on a PC without speakers.
struct TillOnShift {
  StartPc& pc;
  std::shared_ptr<MockStore> shop;
  std::shared_ptr<QuietSound> sound = std::make_shared<QuietSound>();
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<PosApp> app;
  std::unique_ptr<QmlHarness> ui;

  explicit TillOnShift(StartPc& pc, TillOptions start = {})
      : pc(pc),
        shop(start.shop ? start.shop : std::make_shared<MockStore>()),
        _windowQml(start.windowQml),
        _saleScreen(start.saleScreen),
        _quietMs(start.quietMs) {
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    demo.overrides.push_back([this, more = start.overrides](ProviderContainer& c) {
      c.overrideWithValue(mockStoreProvider, shop);
      c.overrideWithValue<TillSound>(tillSoundProvider, sound);
      if (more) more(c);
    });
    container = demo.makeContainer();
    container->read(tillIdentityProvider)->set(sampleTillIdentity());
    Shift shift;
    shift.id = QStringLiteral("shift-1");
    shift.openedBy = start.signedIn.id;
    shift.openedAt = start.shiftOpenedAt ? *start.shiftOpenedAt : tillNow();
    container->read(currentShiftProvider)->set(shift);
    container->read(currentStaffProvider)->set(start.signedIn);
  }
  ~TillOnShift() {
    ui.reset();
    app.reset();
    container.reset();
  }
  TillOnShift(const TillOnShift&) = delete;
  TillOnShift& operator=(const TillOnShift&) = delete;

  // Shows the till's screens; true once the sale screen is up.
  bool show() {
    app = std::make_unique<PosApp>(*container);
    ui = std::make_unique<QmlHarness>();
    if (!ui->load(_windowQml, {{QStringLiteral("app"), QVariant::fromValue(app.get())}})) {
      qWarning() << ui->errors();
      return false;
    }
    return pumpUntil([this] { return app->location() == QStringLiteral("/sale") && find(_saleScreen); });
  }

  [[nodiscard]] QQuickItem* find(const char* name) const { return ui->find(QString::fromLatin1(name)); }
  [[nodiscard]] std::shared_ptr<BasketNotifier> basket() const { return container->read(basketProvider); }
  [[nodiscard]] int lineCount() const { return static_cast<int>(basket()->basket()->liveLines().size()); }
  [[nodiscard]] SaleScreenParts* parts() const {
    return qobject_cast<SaleScreenParts*>(find("sale-route")->property("controller").value<QObject*>());
  }
  [[nodiscard]] SaleScreenController* screen() const { return qobject_cast<SaleScreenController*>(parts()->screen()); }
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
    return pumpScreens(ui.get(), pc.clock, done, rounds, _quietMs);
  }

 private:
  QByteArray _windowQml;
  const char* _saleScreen;
  int _quietMs;
};

// A PC of the till's own and stand-ins for remote support's backend and
// agent. A base of RunningTill, so that they are made before the till starts
// on them and go only after it.
struct TillPc {
  StartPc ownPc;
  std::shared_ptr<FakeRemoteHost> remoteHost = std::make_shared<FakeRemoteHost>();
  std::shared_ptr<FakeRemoteRepository> remoteRequests = std::make_shared<FakeRemoteRepository>();

  TillPc() {
    remoteRequests->states.push_back([] { return RemoteSupportAnswer{}; });
  }
};

// The demo till on a PC of its own, `signedIn` on an open shift; `more`
// overrides further session values.
struct RunningTill : TillPc, TillOnShift {
  explicit RunningTill(const StaffMember& signedIn = demoStaff().at(2),
                       std::function<void(ProviderContainer&)> more = {})
      : TillOnShift(ownPc, {.signedIn = signedIn, .overrides = [this, more](ProviderContainer& c) {
                              c.overrideWithValue<RemoteHost>(remoteHostProvider, remoteHost);
                              c.overrideWithValue<RemoteSupportRepository>(remoteSupportRepositoryProvider,
                                                                           remoteRequests);
                              if (more) more(c);
                            }}) {}
};
