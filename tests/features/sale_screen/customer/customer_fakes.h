// Fake customer, loyalty and staff stores for the customer box's tests, and
// the box over an open sale, signed in as a cashier who may add customers.
#pragma once

#include <QCoreApplication>
#include <QSignalSpy>

#include <stdexcept>

#include "features/auth/data/mock_staff_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/data/mock_customer_repository.h"
#include "features/customers/data/prk_repository.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/sale_screen/presentation/customer/customer_search_bar.h"
#include "support/fake_clock.h"

namespace customer_fakes {

using namespace std::chrono_literals;

// Stands in for the stores and the session behind the customer box, so a test can choose what they
// answer, how long a search takes and whether it fails. Bar puts a real
// CustomerSearchBarController over an open sale with these fakes wired in. A test calls search(),
// which edits the field, passes the typing pause and lets the answers arrive, then reads
// rowKeys(), the sale or the two signal spies. The searches and the staff purchase check also
// record what they were asked.
inline Customer customer(const QString& id, const QString& nickname, const QString& phone, std::int64_t number,
                         QList<QString> groups = {}) {
  Customer c;
  c.id = id;
  c.customerId = id;
  c.nickname = nickname;
  c.phone = phone;
  c.number = number;
  c.groups = std::move(groups);
  return c;
}

inline PrkMember member(const QString& ref, const QString& nickname, std::int64_t balance) {
  PrkMember m;
  m.nickname = nickname;
  m.memberRef = ref;
  m.balance = balance;
  m.tier = PrkTier::gold;
  return m;
}

// The shop's customers as the till's store finds them, each answer after the
// pause set for its text; a failure when one is set.
class FakeCustomers final : public CustomerRepository {
 public:
  MockCustomerRepository store{{customer("c1", "Priya", "+447700900123", 42),
                                customer("c2", "Tom", "+447700900456", 1002, {QStringLiteral("vip")}),
                                customer("c3", "Hana", "+447700900789", 44, {QStringLiteral("colleague")})}};
  QHash<QString, Millis> slow;
  std::exception_ptr failure;
  QStringList asked;
  QList<int> limits;

  // The question is recorded before the wait, so a test can see it while the answer is still out.
  // Failure is looked at after the wait, so one set in the meantime still takes effect.
  QCoro::Task<QList<Customer>> search(QString text, int limit) override {
    asked << text;
    limits << limit;
    if (slow.contains(text)) co_await sleepFor(slow.value(text));
    if (failure) std::rethrow_exception(failure);
    auto finding = store.search(text, limit);
    co_return co_await finding;
  }
  QCoro::Task<CustomerPage> list(QString, int) override { co_return CustomerPage{}; }
  QCoro::Task<Customer> create(NewCustomer, QString) override { co_return Customer{}; }
  QCoro::Task<Customer> update(QString, QString, QString, QString, bool) override { co_return Customer{}; }
};

class FakePrk final : public PrkRepository {
 public:
  bool on = true;
  bool connectedFails = false;
  bool searchFails = false;
  Millis searchTakes{0};
  QList<PrkMember> found{member("m1", "Goldie", 1250)};
  QStringList searched;

  QCoro::Task<bool> connected() override {
    // Thrown inside a coroutine, so it reaches the caller where the answer is awaited and not at
    // the call.
    if (connectedFails) throw std::runtime_error("scheme down");
    co_return on;
  }
  QCoro::Task<PrkMember> identify(QString) override { co_return PrkMember{}; }
  // Matches on nickname alone, ignoring upper and lower case. A failure comes after the pause,
  // like a scheme that answers late with an error.
  QCoro::Task<QList<PrkMember>> search(QString text) override {
    searched << text;
    co_await sleepFor(searchTakes);
    if (searchFails) throw std::runtime_error("scheme search down");
    QList<PrkMember> matches;
    for (const PrkMember& m : found)
      if (m.nickname.contains(text, Qt::CaseInsensitive)) matches << m;
    co_return matches;
  }
  QCoro::Task<std::optional<PrkMember>> held(QString) override { co_return std::nullopt; }
};

// Setting fails affects savedStaff() alone; staffForSite() still hands out the demo staff. The
// pinMatches() answer is false whatever the PIN, so a test that needs a right PIN has to use
// another store.
class FakeStaff final : public StaffRepository {
 public:
  bool fails = false;
  QCoro::Task<QList<StaffMember>> staffForSite(QString) override { co_return demoStaff(); }
  QCoro::Task<QList<StaffMember>> savedStaff() override {
    if (fails) throw std::runtime_error("no staff list");
    co_return demoStaff();
  }
  QCoro::Task<PinResult> verifyPin(QString, QString) override { co_return PinResult{}; }
  QCoro::Task<bool> pinMatches(QString, QString) override { co_return false; }
  QCoro::Task<std::optional<Instant>> lockedUntil(QString) override { co_return std::nullopt; }
};

// Somebody, or nobody, signed in.
struct SignedInAs final : SignedInPerson {
  explicit SignedInAs(std::optional<StaffMember> someone) : person(std::move(someone)) {}
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return person; }
  std::optional<StaffMember> person;
};

// The session and the staff purchase check as a test steers them.
struct BarSession final : CustomerBoxSession, StaffBuyerCheck {
  std::optional<StaffMember> signedInPerson = demoStaff().at(2);
  bool started = false;
  bool confirmAnswer = true;
  QList<StaffMember> confirmAsked;

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return signedInPerson; }
  [[nodiscard]] bool paymentStarted() const override { return started; }
  // Notes who was asked about, then gives the answer the test chose in confirmAnswer, with no PIN
  // and no dialog.
  QCoro::Task<bool> confirmStaffBuyer(StaffMember person) override {
    confirmAsked << person;
    co_return confirmAnswer;
  }
};

// The bar over an open sale, signed in as a cashier who may add customers.
struct Bar {
  // Member order matters: the bar is built from the sale, the fakes and the session, so they must
  // be declared before it, and they are destroyed after it. The spies come later still because
  // they connect to the bar.
  FakeClock clock;
  OpenSaleWorld world;
  OpenSale sale{world};
  std::shared_ptr<FakeCustomers> customers = std::make_shared<FakeCustomers>();
  std::shared_ptr<FakePrk> prk = std::make_shared<FakePrk>();
  std::shared_ptr<FakeStaff> staff = std::make_shared<FakeStaff>();
  BarSession session;
  std::optional<StaffMember>& signedIn = session.signedInPerson;
  bool& paymentStarted = session.started;
  bool& confirmAnswer = session.confirmAnswer;
  QList<StaffMember>& confirmAsked = session.confirmAsked;
  CustomerSearchBarController bar{CustomerSearchServices{.basket = sale.notifier,
                                                         .customers = customers,
                                                         .prk = prk,
                                                         .staff = staff,
                                                         .session = session,
                                                         .staffBuyer = session}};
  QSignalSpy created{&bar, &CustomerSearchBarController::createWanted};
  QSignalSpy memberCodes{&bar, &CustomerSearchBarController::memberCodeEntered};

  Bar() { bar.setFocused(true); }

  // Types the text and lets the pause and every answer pass.
  void search(const QString& text) {
    bar.edit(text);
    // Takes the pause from the controller's own constant, so the helper keeps working if that
    // changes.
    clock.advance(CustomerSearchBarController::kDebounce);
    settle();
  }
  void settle() {
    // Time moves first, then the events it released are run. A fake told to pause for longer than
    // five seconds needs more than one settle().
    clock.advance(5s);
    QCoreApplication::processEvents();
  }
  // A row without a key gives an empty string, so positions in the list still match the rows.
  [[nodiscard]] QStringList rowKeys() const {
    QStringList keys;
    for (const QVariant& row : bar.rows()) keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
  }
};

}  // namespace customer_fakes
