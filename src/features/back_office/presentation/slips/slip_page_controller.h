// One slip of a slip area as it looks on paper, with "Print" for a copy when
// the slip can be printed again. The lines are asked for once when the page
// opens; a page prints at most one copy per visit, and a print that did not
// succeed can be tried again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/back_office/presentation/slips/slip_area.h"
#include "features/receipt/presentation/printing/receipt_paper_model.h"

#include <QQuickItem>

class SlipPageController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by a slip area when a row is tapped")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString backLabel READ backLabel CONSTANT)
  Q_PROPERTY(bool printable READ printable CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY linesChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY linesChanged)
  Q_PROPERTY(ReceiptPaperModel* paper READ paper CONSTANT)
  Q_PROPERTY(QString printLabel READ printLabel NOTIFY printChanged)
  Q_PROPERTY(QString printIcon READ printIcon NOTIFY printChanged)
  Q_PROPERTY(bool printEnabled READ printEnabled NOTIFY printChanged)
  Q_PROPERTY(bool printed READ printed NOTIFY printChanged)

 public:
  enum class Face { Loading, Failed, Ready };
  Q_ENUM(Face)

  SlipPageController(SlipRow row, QString areaTitle, QObject* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString backLabel() const { return _areaTitle; }
  [[nodiscard]] bool printable() const { return _row.copy->printable(); }
  [[nodiscard]] Face face() const;
  [[nodiscard]] QString failure() const { return _failure.value_or(QString()); }
  [[nodiscard]] ReceiptPaperModel* paper() { return &_paper; }
  // "Print", "Printing…" while busy, "Printed" once a copy printed.
  [[nodiscard]] QString printLabel() const;
  [[nodiscard]] QString printIcon() const;
  [[nodiscard]] bool printEnabled() const { return !_busy && !_printed; }
  [[nodiscard]] bool printed() const { return _printed; }
  [[nodiscard]] bool busy() const { return _busy; }

  // Asks for the slip's lines; the page calls it once when it opens.
  Q_INVOKABLE void open();
  // Prints a copy from `context`, unless busy or already printed.
  Q_INVOKABLE void _print(QQuickItem* context);

  QCoro::Task<> runPrint(QQuickItem* context);

 signals:
  void linesChanged();
  void printChanged();

 private:
  QCoro::Task<> readLines();

  SlipRow _row;
  QString _areaTitle;
  ReceiptPaperModel _paper;
  bool _opened = false;
  bool _ready = false;
  std::optional<QString> _failure;
  bool _busy = false;
  bool _printed = false;
};
