// The sale screen as the session puts it together: its own controller, the
// till actions behind the action bar, and the dialogs of the payment, sale
// operations and receipt screens that the actions open over the screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>

#include <qcoro/qcorotask.h>
#include <vector>

#include "features/sale_screen/domain/actions/wastage_mode.h"
#include "features/shift/domain/safe_drop_level.h"
#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"

class CustomerSearchBarController;
class LeftOpenPanelController;
class LineEditor;
class OrvikCounter;
class OpenSalePrkSale;
class PartsScreenHost;
class PartsModeKeys;
class ScreenPriceCheck;
class ScreenProductCheck;
class ScreenPartsSession;
class PayKeysPanel;
class ActionKeys;
class ClosedByStoreZWatch;
class ProductPages;
class SaleLayoutModel;
class SaleNotSavedController;
class ScreenListeners;
class SaleScreenController;
class TillActions;
class TillActionSteps;
class TillActionBarController;
class TillProfile;
class TillStatus;
class ZDuePanelController;
class SafeDropWatch;
class ZDueFacts;
class ScreenPayWindows;
class SessionCounterFacts;
class SessionCustomerBox;
class TillActionsCounterSteps;
class SessionLayoutKeys;
class SessionZReminderFacts;
class ZRulesWatch;

class SaleScreenParts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale route")
  Q_PROPERTY(QObject* screen READ screen CONSTANT)
  Q_PROPERTY(QObject* actionBar READ actionBar CONSTANT)
  // The product pages of the layout in force, and its first product grid's
  // and page buttons' item ids ("" when the layout has none).
  Q_PROPERTY(QObject* pages READ pages CONSTANT)
  Q_PROPERTY(QString gridItem READ gridItem NOTIFY layoutChanged)
  Q_PROPERTY(QString pageButtonsItem READ pageButtonsItem NOTIFY layoutChanged)
  // The gate laid over the screen while a paid sale failed to save.
  Q_PROPERTY(QObject* notSaved READ notSaved CONSTANT)
  // The panel over the screen while the open sale was left by someone else.
  Q_PROPERTY(QObject* leftOpen READ leftOpen CONSTANT)
  // The layout in force as the screen's body: its items placed on the grid,
  // the orvik looks' own views and keys, the pay keys and the device status.
  Q_PROPERTY(QObject* layoutModel READ layoutModel CONSTANT)
  Q_PROPERTY(QObject* counter READ counter CONSTANT)
  Q_PROPERTY(QObject* payKeys READ payKeys CONSTANT)
  Q_PROPERTY(QObject* status READ status CONSTANT)
  // The signed-in person on the action bar, and their profile dialog.
  Q_PROPERTY(QObject* profile READ profile CONSTANT)
  // The layout's action keys in the standard look.
  Q_PROPERTY(QObject* actionKeys READ actionKeys CONSTANT)
  // The "Z report due" cover over the screen.
  Q_PROPERTY(QObject* zDuePanel READ zDuePanel CONSTANT)
  // The customer box: who the sale is for.
  Q_PROPERTY(QObject* customerBar READ customerBar CONSTANT)

 public:
  SaleScreenParts(ProviderContainer& container, QObject* parent = nullptr);
  ~SaleScreenParts() override;

  [[nodiscard]] QObject* screen() const;
  [[nodiscard]] QObject* actionBar() const;
  [[nodiscard]] TillActions* actions() const { return _actions; }
  [[nodiscard]] LineEditor* lineEditor() const { return _lines; }
  // Whether the screen collects goods to write off, and what for.
  [[nodiscard]] WastageModeHolder& wastage() const { return *_wastage; }
  [[nodiscard]] QObject* pages() const;
  [[nodiscard]] QObject* notSaved() const;
  [[nodiscard]] QObject* leftOpen() const;
  [[nodiscard]] QObject* zDuePanel() const;
  [[nodiscard]] QString gridItem() const { return _gridItem; }
  [[nodiscard]] QString pageButtonsItem() const { return _pageButtonsItem; }
  [[nodiscard]] QObject* layoutModel() const;
  [[nodiscard]] QObject* counter() const;
  [[nodiscard]] QObject* payKeys() const;
  [[nodiscard]] QObject* status() const;
  [[nodiscard]] QObject* profile() const;
  [[nodiscard]] QObject* customerBar() const;
  [[nodiscard]] QObject* actionKeys() const;

  // The screen item the dialogs open over, once it is shown.
  Q_INVOKABLE void attach(QQuickItem* item);

 signals:
  void layoutChanged();

 private:
  // The till actions' collaborators read the screen's parts where they are.
  friend class ScreenPlace;
  friend class PartsScreenHost;
  friend class PartsModeKeys;
  friend class ScreenPayWindows;
  friend class SessionCustomerBox;

  void buildActions();
  QCoro::Task<> quickAdd(QString code, bool asBarcode);
  void buildPages();
  void buildProfile();
  // The signed-in person and the link to the cloud, kept up to date.
  TillProfile* followedProfile(QObject* parent);
  void buildLineEditor();
  void buildLeftOpenPanel();
  void buildCustomerBar();
  QCoro::Task<> createCustomer(QString typed);
  void buildLayoutBody();
  void resumeWhenShown();
  void buildZDue();
  void followZDue();
  void watchSafeDrop();
  void listen();

  ProviderContainer& _container;
  QPointer<QQuickItem> _item;
  // Where the screen's controller asks over the screen.
  std::unique_ptr<PartsScreenHost> _host;
  // The screen's receipt scans and wastage keys, answered by the till actions.
  std::unique_ptr<PartsModeKeys> _modeKeys;
  // The steps of the pages and lines whose screens are not in this build yet.
  // The product check a line dialog asks for.
  std::unique_ptr<ScreenPriceCheck> _priceCheck;
  std::unique_ptr<ScreenProductCheck> _productCheck;
  // What the line editor and the left-open panel ask of the session.
  std::unique_ptr<ScreenPartsSession> _partsSession;
  SaleScreenController* _screen = nullptr;
  std::unique_ptr<TillActionSteps> _steps;
  TillActions* _actions = nullptr;
  // The open sale as a scanned member code reaches it.
  std::unique_ptr<OpenSalePrkSale> _prkSale;
  TillActionBarController* _bar = nullptr;
  ProductPages* _pages = nullptr;
  LineEditor* _lines = nullptr;
  LeftOpenPanelController* _leftOpen = nullptr;
  std::shared_ptr<WastageModeHolder> _wastage;
  SaleNotSavedController* _notSaved = nullptr;
  SaleLayoutModel* _layoutModel = nullptr;
  OrvikCounter* _counter = nullptr;
  // What the counter reads of the session, the till actions its keys run
  // and the windows its pay keys open (the line editor's price among them).
  std::unique_ptr<SessionCounterFacts> _counterFacts;
  std::unique_ptr<TillActionsCounterSteps> _counterSteps;
  std::unique_ptr<ScreenPayWindows> _payWindows;
  // What the pay keys and action keys read of the session.
  std::unique_ptr<SessionLayoutKeys> _keysSession;
  PayKeysPanel* _payKeys = nullptr;
  TillStatus* _status = nullptr;
  TillProfile* _profile = nullptr;
  ActionKeys* _actionKeys = nullptr;
  // The Z due and the shift closed elsewhere, and what the shown screen
  // listens to (made when the screen item is attached, gone with it).
  ClosedByStoreZWatch* _closedByZ = nullptr;
  std::unique_ptr<ZDueFacts> _zDueFacts;
  ZDuePanelController* _zDue = nullptr;
  QPointer<ScreenListeners> _listeners;
  std::unique_ptr<SessionZReminderFacts> _zReminderFacts;
  CustomerSearchBarController* _customerBar = nullptr;
  // What the customer box reads of the session, and its staff purchase check.
  std::unique_ptr<SessionCustomerBox> _customerBox;
  // Watched only while they are on show: the Z rules while the Z-due panel
  // covers the screen, the safe-drop level while the screen is shown (the
  // listeners hear it through `_safeDropLevel` once it is known).
  std::shared_ptr<ZRulesWatch> _zRulesShown;
  std::shared_ptr<SafeDropWatch> _safeDropWatch;
  ValueNotifierOf<SafeDropLevel>* _safeDropLevel = nullptr;
  QString _gridItem;
  QString _pageButtonsItem;
  // The open sale came back before the screen item was attached: a card
  // payment left waiting is resumed once it is.
  bool _resumeOnAttach = false;
  // The session values the parts point into, kept while they live.
  std::vector<std::shared_ptr<void>> _kept;
};

QObject* makeSaleScreenParts(ProviderContainer& container, QObject* parent);
