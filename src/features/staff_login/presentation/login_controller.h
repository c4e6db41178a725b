// The controller behind the sign-in screen: while this PC is not a till it
// walks an owner through approving it (e-mail and password, two-step code,
// shop, till, and a last "ready" step); once it is a till, staff sign in
// here with their Staff ID (or picked name) and PIN through the staff code
// form. It holds the step shown, every text the steps choose between, the
// input checks and the answers to the enrolment service's questions; the
// screen only lays them out.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/till_choice.h"
#include "features/staff_login/presentation/staff_code_entry.h"

class LoginSession;
class StaffRepository;

class LoginController : public QObject, private StaffCodeOwner {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the till's start-up with its services")

  Q_PROPERTY(Step step READ step NOTIFY stepChanged)
  // The brand panel's sentence, which depends on whether the PC is a till.
  Q_PROPERTY(QString lead READ lead NOTIFY stepChanged)

  // The owner's sign-in.
  Q_PROPERTY(QString email READ email NOTIFY typedChanged)
  Q_PROPERTY(QString password READ password NOTIFY typedChanged STORED false)
  Q_PROPERTY(bool showPassword READ showPassword NOTIFY typedChanged)
  Q_PROPERTY(QString code READ code NOTIFY typedChanged)
  Q_PROPERTY(bool canContinue READ canContinue NOTIFY typedChanged)
  // The cloud refused this till's credential because it was moved.
  Q_PROPERTY(bool tillMoved READ tillMoved NOTIFY tillMovedChanged)

  // Progress and the failure sentence of the enrolment steps.
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString signInLabel READ signInLabel NOTIFY busyChanged)
  Q_PROPERTY(QString continueLabel READ continueLabel NOTIFY busyChanged)
  Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

  // The questions: shops as {id, name, detail}; tills as {id, name, status,
  // recent}, recent marking "Already in use" for a till seen in the last
  // five minutes.
  Q_PROPERTY(QVariantList shops READ shops NOTIFY stepChanged)
  Q_PROPERTY(QVariantList tills READ tills NOTIFY stepChanged)
  // The ready step's "shop · till" line.
  Q_PROPERTY(QString readyLine READ readyLine NOTIFY stepChanged)

  // The staff step's till chip.
  Q_PROPERTY(QString tillShop READ tillShop NOTIFY stepChanged)
  Q_PROPERTY(QString tillBusiness READ tillBusiness NOTIFY stepChanged)
  Q_PROPERTY(StaffCodeEntry* entry READ entry CONSTANT)

 public:
  // The owner's e-mail and password, the two-step code or the word to set it
  // up, the shop and till lists, the till ready; then staff signing in.
  enum class Step { Owner, Code, TwoStepSetup, Shop, Till, Ready, Staff };
  Q_ENUM(Step)
  // Asks whether to take over a till another PC is using; yes only when the
  // owner confirmed. The screen's item is where the question opens.
  using MoveQuestion = std::function<QCoro::Task<bool>(QQuickItem* over, Instant now, TillChoice till)>;

  // The session must outlive the controller. The move question defaults to
  // the till's own dialog.
  LoginController(std::shared_ptr<AuthRepository> auth, std::shared_ptr<StaffRepository> staff, LoginSession& session,
                  QObject* parent = nullptr);
  ~LoginController() override;

  [[nodiscard]] Step step() const;
  [[nodiscard]] QString lead() const;
  [[nodiscard]] QString email() const { return _email; }
  [[nodiscard]] QString password() const { return _password; }
  [[nodiscard]] bool showPassword() const { return _showPassword; }
  [[nodiscard]] QString code() const { return _code; }
  [[nodiscard]] bool canContinue() const;
  [[nodiscard]] bool tillMoved() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString signInLabel() const;
  [[nodiscard]] QString continueLabel() const;
  [[nodiscard]] bool hasError() const { return _error.has_value(); }
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QVariantList shops() const;
  [[nodiscard]] QVariantList tills() const;
  [[nodiscard]] QString readyLine() const;
  [[nodiscard]] QString tillShop() const;
  [[nodiscard]] QString tillBusiness() const;
  [[nodiscard]] StaffCodeEntry* entry() const { return _entry.get(); }

  // Replaces the move question (tests answer it themselves).
  void setMoveQuestion(MoveQuestion ask) { _askToMove = std::move(ask); }

  // --- The screen's life ---
  // The screen is up: tells the session once.
  Q_INVOKABLE void shown();
  // The screen is going: nothing that is still waiting changes anything.
  Q_INVOKABLE void dispose();

  // --- Typing ---
  Q_INVOKABLE void typeEmail(const QString& text);
  Q_INVOKABLE void typePassword(const QString& text);
  Q_INVOKABLE void toggleShowPassword();
  // What the code boxes hold after an edit; any typing takes the error away.
  Q_INVOKABLE void typeCode(const QString& text);

  // --- Answers ---
  // "Sign in" on the owner step (and Enter in the password box).
  Q_INVOKABLE void signIn();
  // "Continue" on the code step.
  Q_INVOKABLE void continueWithCode();
  Q_INVOKABLE void chooseShop(const QString& siteId);
  // A till card: a till waiting for a PC is taken at once; one in use asks
  // first, over `over`.
  Q_INVOKABLE void chooseTill(const QString& tillId, QQuickItem* over = nullptr);
  // "Add a new till".
  Q_INVOKABLE void addTill();
  // "Back": from the till step to the shop list when there was one, from
  // every other step to the owner step with the owner signed out.
  Q_INVOKABLE void back();
  // "Sign in to start" on the ready step.
  Q_INVOKABLE void startSelling();

  // The whole of one answer, for callers that wait for it.
  QCoro::Task<> submit(TillSetUpAnswers answers = {});
  QCoro::Task<> moveTill(TillChoice till, QQuickItem* over);
  QCoro::Task<> backToStart();

 signals:
  void stepChanged();
  void typedChanged();
  void tillMovedChanged();
  void busyChanged();
  void errorChanged();
  // A member was signed in; the router leaves the screen.
  void signedIn();

 private:
  // A filled code is checked as if staff pressed the form's button.
  void codeSubmitted() override { auto submitting = submit(); }
  [[nodiscard]] bool _live() const { return !_disposed; }
  void _setBusy(bool busy);
  void _setError(std::optional<QString> error);
  void _identityChanged();
  QCoro::Task<> _signInOnTill(TillIdentity identity);
  [[nodiscard]] Instant _questionNow() const;

  std::shared_ptr<AuthRepository> _auth;
  std::shared_ptr<StaffRepository> _staff;
  QPointer<LoginSession> _session;
  MoveQuestion _askToMove;
  std::unique_ptr<StaffCodeEntry> _entry;

  QString _email;
  QString _password;
  QString _code;
  bool _showPassword = false;
  bool _busy = false;
  bool _disposed = false;
  bool _shownOnce = false;
  std::optional<QString> _error;

  std::optional<TwoStepNeed> _twoStepNeed;
  std::optional<ChooseTillException> _tillChoice;
  std::optional<QList<SiteSummary>> _shops;
  std::optional<TillSetup> _finished;
  // Shared with the waits under way, which stop once it is false.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
