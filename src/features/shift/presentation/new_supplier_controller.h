// The new supplier dialog of a supplier paid out: staff type the name of a
// supplier the shop does not have yet, and the shift records add it (or
// answer the one the shop already has under that name).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/cash/till_supplier.h"

class CountScreenSession;
class ShiftRepository;

class NewSupplierController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the cash movement dialog")
  Q_PROPERTY(QString name READ name NOTIFY nameChanged)
  Q_PROPERTY(QString addLabel READ addLabel NOTIFY stateChanged)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY stateChanged)
  Q_PROPERTY(bool adding READ adding NOTIFY stateChanged)
  Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)

 public:
  // `startName` is what staff had typed in the supplier search.
  NewSupplierController(ShiftRepository& shifts, std::shared_ptr<CountScreenSession> session,
                        std::optional<QString> approverId, const QString& startName, QString staffId,
                        QObject* parent = nullptr);

  [[nodiscard]] QString name() const { return _name; }
  [[nodiscard]] QString addLabel() const;
  [[nodiscard]] bool canAdd() const { return !_adding && !_name.trimmed().isEmpty(); }
  [[nodiscard]] bool adding() const { return _adding; }
  [[nodiscard]] bool closeEnabled() const { return !_adding; }
  [[nodiscard]] QString failure() const { return _failure; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  // The supplier added or found; none when closed without one.
  [[nodiscard]] const std::optional<TillSupplier>& answer() const { return _answer; }

  Q_INVOKABLE void setName(const QString& name);
  // "Add supplier", or Enter in the name field.
  Q_INVOKABLE void add();
  // "Close": none while the add runs.
  Q_INVOKABLE void dismiss();

  QCoro::Task<> runAdd();

 signals:
  void nameChanged();
  void stateChanged();
  void closed();

 private:
  void finish(std::optional<TillSupplier> answer);

  ShiftRepository& _shifts;
  std::shared_ptr<CountScreenSession> _session;
  std::optional<QString> _approverId;
  QString _staffId;
  QString _name;
  bool _adding = false;
  QString _failure;
  bool _closed = false;
  std::optional<TillSupplier> _answer;
};
