// The contact-support dialog: one tap on what the problem is about sends a
// support ticket with the till's diagnostics; a request already open, or
// waiting to be sent, is shown instead with its support number.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/json_fields.h"
#include "keelson/support_request.h"
#include "keelson/widgets/support_under_review.h"

class QQuickItem;
class SupportRepository;

// What a ticket says of the till, gathered by whoever runs the till.
class ContactSupportTill {
 public:
  virtual ~ContactSupportTill() = default;
  // The signed-in member of staff, or none.
  [[nodiscard]] virtual std::optional<QString> signedInStaffId() const = 0;
  // The ticket's diagnostics as the moment of the send finds the till.
  virtual QCoro::Task<OrderedJson> diagnostics() = 0;
};

class ContactSupportDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showContactSupportDialog")
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool showsRequest READ showsRequest NOTIFY changed)
  Q_PROPERTY(QVariantList reasons READ reasons CONSTANT)
  Q_PROPERTY(QVariant chosen READ chosen NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(SupportUnderReviewModel* request READ requestModel CONSTANT)

 public:
  ContactSupportDialogController(SupportRepository& repository, ContactSupportTill& till, QObject* parent = nullptr);

  // Reads the stored request, then the backend's.
  QCoro::Task<> load();

  [[nodiscard]] bool loaded() const { return _loaded; }
  [[nodiscard]] bool showsRequest() const { return _request.has_value(); }
  [[nodiscard]] const std::optional<SupportRequest>& request() const { return _request; }
  [[nodiscard]] QVariantList reasons() const;
  [[nodiscard]] QVariant chosen() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] SupportUnderReviewModel* requestModel() { return &_requestModel; }
  [[nodiscard]] const QString& ticketId() const { return _ticketId; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // A tap on a reason chip (its wire id): sends at once; ignored while a send runs.
  Q_INVOKABLE void choose(const QString& reason);
  Q_INVOKABLE void close();

 signals:
  void changed();
  void closed();

 private:
  QCoro::Task<> send(SupportReason reason);
  void show(std::optional<SupportRequest> request);

  SupportRepository& _repository;
  ContactSupportTill& _till;
  // One id for every send from this dialog, so the outbox keeps one copy.
  QString _ticketId;
  bool _busy = false;
  bool _loaded = false;
  bool _sent = false;
  bool _closed = false;
  std::optional<SupportReason> _chosen;
  std::optional<QString> _error;
  std::optional<SupportRequest> _request;
  SupportUnderReviewModel _requestModel;
};

// Opens the dialog over the screen; a tap outside does not close it. Ends
// when it closes.
QCoro::Task<> showContactSupportDialog(QQuickItem* over, SupportRepository& repository, ContactSupportTill& till);
