// The back office dialog: its home page of areas, each opened with the
// approval it needs, over the stack of pages. It closes with true when staff
// go back to the Menu and false for "Close", on whichever page.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/back_office/presentation/back_office_areas.h"
#include "features/back_office/presentation/back_office_state.h"

#include <QQuickItem>

struct BackOfficeInputs {
  bool masterTill = false;
  StaffMember staff{};  // who acts: the signed-in person or their approver
  BackOfficeAreas areas;
  BackOfficeApproval& approval;
  double menuDialogHeight = 0;  // the till menu dialog's height on this screen
  double menuTileHeight = 0;    // a till menu tile's height on this screen
};

// One choice of the home page.
struct BoArea {
  QString title{};
  QString subtitle{};
  QString icon{};
  std::optional<QString> action{};  // the guarded step it needs, by stored name
  std::function<BoRoute(const StaffMember&)> firstPage;
};

// The areas in the home page's order, as this till and person see them.
[[nodiscard]] QList<BoArea> backOfficeAreas(const BackOfficeInputs& inputs);

class BackOfficeController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showBackOfficeDialog")
  Q_PROPERTY(BackOfficeState* state READ state CONSTANT)
  // Maps of "key", "title", "subtitle" and "icon".
  Q_PROPERTY(QVariantList areas READ areaItems CONSTANT)
  Q_PROPERTY(double tileHeight READ tileHeight CONSTANT)
  Q_PROPERTY(bool compactTiles READ compactTiles CONSTANT)

 public:
  explicit BackOfficeController(BackOfficeInputs inputs, QObject* parent = nullptr);

  [[nodiscard]] BackOfficeState* state() { return &_state; }
  [[nodiscard]] QVariantList areaItems() const;
  [[nodiscard]] double tileHeight() const { return _inputs.menuTileHeight; }
  [[nodiscard]] bool compactTiles() const { return _inputs.menuTileHeight < 104; }
  // The dialog's size in a window of that size.
  Q_INVOKABLE [[nodiscard]] double dialogWidth(double windowWidth) const;
  Q_INVOKABLE [[nodiscard]] double dialogHeight(double windowHeight) const;

  // Makes the home page in `host`.
  Q_INVOKABLE void attach(QQuickItem* host);
  Q_INVOKABLE void openArea(int index);
  // The home page's back link: back to the Menu.
  Q_INVOKABLE void menu();
  Q_INVOKABLE void close();
  // A dialog closed any other way.
  Q_INVOKABLE void dismissed();

  // What the area's opening did, for the tests: none while it runs.
  QCoro::Task<void> runOpen(int index);

 signals:
  void finished(bool menuAgain);

 private:
  void finish(bool menuAgain);

  BackOfficeInputs _inputs;
  QList<BoArea> _areas;
  BackOfficeState _state;
  bool _finished = false;
};

// Opens the back office over `over`; true when staff went back to the Menu.
QCoro::Task<bool> showBackOfficeDialog(QQuickItem* over, BackOfficeInputs inputs);
