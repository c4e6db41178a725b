// "Product check": staff look up any product while a sale is open, by
// scanning or typing its barcode or PLU, or by words of its name. Our own
// product opens in its card; a barcode the shop lacks is asked of the cloud
// and the community catalogue, and what they find opens in the form for
// adding it, or staff add it by hand when nobody knows it. Every product
// shown is journalled as a price check on the authority of the person the
// check runs for. Look-ups overlap freely while staff type and scan: each
// new one raises a generation, and answers of older ones are dropped.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/answer_stream.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/fill_in.h"
#include "keelson/catalogue/product.h"
#include "keelson/platform/clock.h"

class QQuickItem;
class ScanStats;

// What the dialog is opened with.
struct PriceCheckRequest {
  // The person on whose authority the check runs: the signed-in person, or
  // whoever approved it.
  QString actorId{};
  // "On sale: 0.750 kg for £2.25" for the sale line the check was opened on.
  std::optional<QString> saleNote{};
  // The product to show at once.
  std::optional<Product> product{};
  // The code that product's line was scanned with.
  std::optional<QString> scannedCode{};
};

// Asks the cloud and the community catalogue about a code the shop lacks,
// even when the code found nothing lately.
class PriceCheckResolver {
 public:
  virtual ~PriceCheckResolver() = default;
  [[nodiscard]] virtual AnswerStream<FillIn> resolve(QString code) = 0;
};

// The till journal's price checks.
class PriceCheckJournal {
 public:
  virtual ~PriceCheckJournal() = default;
  // Journals the product as checked on `actorId`'s authority; fails when
  // nobody is signed in or no shift is open.
  virtual QCoro::Task<> logPriceCheck(Product product, QString actorId) = 0;
};

// Adding a product nobody knows, by hand.
class PriceCheckAdding {
 public:
  virtual ~PriceCheckAdding() = default;
  // The id of whoever may add a product, asking for an approval when needed; none when refused.
  virtual QCoro::Task<std::optional<QString>> approveQuickAdd() = 0;
  // "Add product" for the code, on the approver's authority; none when closed.
  virtual QCoro::Task<std::optional<Product>> quickAdd(QString code, QString approverId) = 0;
};

// What a card of the found view may ask of the dialog.
class PriceCheckCardHost {
 public:
  virtual ~PriceCheckCardHost() = default;
  // Ends the check (the card's Close, and after a save).
  virtual void closeCheck() = 0;
  // The online form saved the found product.
  virtual void savedFromOnline(Product product) = 0;
  // Adds the asked code by hand through "Add product".
  virtual void addAskedProduct() = 0;
};

// A card of the found view: its controller (owned by the dialog from then
// on) and the QML file under the import root that draws it, which receives
// the controller as `card` and the dialog's controller as `check`.
struct PriceCheckCard {
  QObject* controller = nullptr;
  QString qml{};
};

// Our product in the found view.
struct OurProductShown {
  Product product{};
  // The on-sale note, only for the product the dialog was opened with.
  std::optional<QString> saleNote{};
  // The code to show when the product was not found straight by its own code.
  std::optional<QString> shownCode{};
  // The on-screen keyboard is up: the card lays out compactly.
  bool keyboardUp = false;
};

// Details found for a code the shop lacks.
struct FoundOnlineShown {
  QString code{};
  FoundOnline found{};
  bool keyboardUp = false;
};

// The cards the found view shows: our product's card and the form that adds
// a product found online.
class PriceCheckCards {
 public:
  virtual ~PriceCheckCards() = default;
  virtual PriceCheckCard ourProduct(OurProductShown shown, PriceCheckCardHost& host) = 0;
  virtual PriceCheckCard foundOnline(FoundOnlineShown shown, PriceCheckCardHost& host) = 0;
  // Newer details of the code `card` was made for: true when the card took
  // them over what staff already did; false makes a new card.
  virtual bool foundAgain(const PriceCheckCard& card, const FoundOnlineShown& shown) = 0;
  // The on-screen keyboard came up or went down while `card` is shown.
  virtual void keyboardUp(const PriceCheckCard& card, bool up) = 0;
};

struct PriceCheckServices {
  CatalogueRepository& catalogue;
  // Journals every product shown as a price check.
  PriceCheckJournal& journal;
  PriceCheckResolver& resolver;
  PriceCheckAdding& adding;
  PriceCheckCards& cards;
  // Told how long a scan answered from the shop's products took; none counts nothing.
  std::shared_ptr<ScanStats> stats{};
};

class PriceCheckDialogController : public QObject, private PriceCheckCardHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showPriceCheck")
  Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
  // "search", "online" or "found".
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // The name search's rows: id, name, price.
  Q_PROPERTY(QVariantList matches READ matches NOTIFY changed)
  // The search view's note when there is no error and no rows.
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QString askedWords READ askedWords NOTIFY changed)
  Q_PROPERTY(bool canTryAgain READ canTryAgain NOTIFY changed)
  Q_PROPERTY(bool canAddProduct READ canAddProduct NOTIFY changed)
  Q_PROPERTY(bool adding READ adding NOTIFY changed)
  Q_PROPERTY(bool readyForNext READ readyForNext NOTIFY changed)
  // The found view's card, its QML file and its control key.
  Q_PROPERTY(QObject* card READ card NOTIFY changed)
  Q_PROPERTY(QString cardQml READ cardQml NOTIFY changed)
  Q_PROPERTY(QString cardKey READ cardKey NOTIFY changed)

 public:
  enum class Asked { no, asking, failed, nobody };

  static constexpr Millis kTypingPause{250};
  static constexpr int kMostMatches = 30;
  static inline const QString kNoProduct = QStringLiteral("No product found.");
  static inline const QString kNotAProduct =
      QStringLiteral("That isn’t a product barcode. Scan the barcode on the item.");
  static inline const QString kChecking = QStringLiteral("Checking online…");
  static inline const QString kCantCheck = QStringLiteral("Can’t check online right now.");
  static inline const QString kNotFound = QStringLiteral("Not found");

  PriceCheckDialogController(PriceCheckRequest request, PriceCheckServices services, QObject* parent = nullptr);
  ~PriceCheckDialogController() override;

  [[nodiscard]] QString searchText() const { return _searchText; }
  [[nodiscard]] QString view() const;
  [[nodiscard]] QString error() const { return _error.value_or(QString()); }
  [[nodiscard]] QVariantList matches() const;
  [[nodiscard]] QString note() const;
  [[nodiscard]] QString askedWords() const;
  [[nodiscard]] bool canTryAgain() const { return !_error && _asked == Asked::failed; }
  [[nodiscard]] bool canAddProduct() const { return !_error && (_asked == Asked::failed || _asked == Asked::nobody); }
  [[nodiscard]] bool adding() const { return _adding; }
  [[nodiscard]] bool readyForNext() const { return _readyForNext; }
  [[nodiscard]] QObject* card() const { return _card.controller; }
  [[nodiscard]] QString cardQml() const { return _card.qml; }
  [[nodiscard]] QString cardKey() const;

  [[nodiscard]] const std::optional<Product>& shownProduct() const { return _shown; }
  [[nodiscard]] const std::optional<FoundOnline>& foundOnline() const { return _found; }
  [[nodiscard]] Asked asked() const { return _asked; }
  [[nodiscard]] QString askedCode() const { return _askedCode; }
  [[nodiscard]] const QList<Product>& matchList() const { return _matches; }
  [[nodiscard]] const std::optional<QString>& shownCode() const { return _shownCode; }
  [[nodiscard]] int generation() const { return _generation; }
  [[nodiscard]] bool typingPending() const { return _typing.isActive(); }

  // Every change of the search box's text.
  Q_INVOKABLE void type(const QString& text);
  // Enter in the search box, from a keyboard or the scanner.
  Q_INVOKABLE void submit();
  // A tap on a row of the name search.
  Q_INVOKABLE void pick(const QString& productId);
  // A tap into the search box while something is shown.
  Q_INVOKABLE void backToTyping();
  // A tap into the search box where it stands as our product's barcode box.
  Q_INVOKABLE void tapInCard();
  Q_INVOKABLE void tryAgain();
  Q_INVOKABLE void addProduct();
  Q_INVOKABLE void close();
  // The on-screen keyboard came up or went down; the cards lay out compactly while it is up.
  Q_INVOKABLE void setKeyboardUp(bool up);
  [[nodiscard]] bool keyboardUp() const { return _keyboardUp; }

  // Picks the product the dialog was opened with; call once it is shown.
  void start();
  [[nodiscard]] bool isClosed() const { return _closed; }

  QCoro::Task<> check(QString code);
  QCoro::Task<> askOnline(QString code);
  QCoro::Task<> pickProduct(Product product);
  QCoro::Task<> addAsked();

 signals:
  void changed();
  void searchTextChanged();
  // Focus the search box and select all of its text.
  void selectAllWanted();
  // Put the on-screen keyboard away.
  void keyboardHideWanted();
  void closed();

 private:
  void closeCheck() override { close(); }
  void savedFromOnline(Product product) override;
  void addAskedProduct() override { addProduct(); }

  [[nodiscard]] bool current(int generation) const { return !_closed && generation == _generation; }
  // The code of a text: trimmed, a code scanned twice in one burst taken once.
  [[nodiscard]] static QString codeOf(const QString& text);
  void setSearchText(const QString& text);
  void clearAnswer();
  void showFound();
  void markReadyForNext();
  void redraw();
  void remakeCard();
  // Typing took the form of a code the shop lacks off screen: it is kept
  // aside as staff left it, and a check of the same code brings it back.
  void setFormAside();
  [[nodiscard]] bool takeFormBack(const QString& code);
  void dropFormAside();
  QCoro::Task<> typingSearch(QString code, bool nameSearch, int generation);
  QCoro::Task<> journal(Product product);
  QCoro::Task<> savedJournal(Product product);
  void failed(const std::exception_ptr& error, const QString& phrase);

  PriceCheckRequest _request;
  PriceCheckServices _services;
  QString _searchText;
  bool _readyForNext = false;
  std::optional<Product> _shown;
  std::optional<QString> _lastCode;
  std::optional<QString> _notForSaleName;
  bool _answered = false;
  std::optional<QString> _error;
  Asked _asked = Asked::no;
  QString _askedCode;
  std::optional<FoundOnline> _found;
  bool _adding = false;
  std::optional<QString> _shownCode;
  QList<Product> _matches;
  SeamTimer _typing;
  int _generation = 0;
  bool _closed = false;
  bool _started = false;
  bool _keyboardUp = false;
  PriceCheckCard _card;
  // What the card was made for, so that a redraw keeps it.
  QString _cardFor;
  // The form set aside by typing, with the code and details it was made for.
  PriceCheckCard _asideCard;
  QString _asideFor;
  QString _asideCode;
  std::optional<FoundOnline> _asideFound;
  std::function<void()> _typingDue;
};

QString toText(PriceCheckDialogController::Asked asked);
// "_Asked.failed", for logs and crash reports.
QString diagnosticName(PriceCheckDialogController::Asked asked);

// Shows "Product check" over the screen `over` is in and completes when it
// closes. A tap outside does not close it.
QCoro::Task<> showPriceCheck(QQuickItem* over, PriceCheckRequest request, PriceCheckServices services);
