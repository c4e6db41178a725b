// The product area of the sale screen in the standard look: the page picked
// (favourites, a department or a quick-key page), the one product list that
// every product grid of the layout shares, the page and department keys, the
// single product keys, and what each tile shows. A tap on a tile or a key is
// handed on as a signal; selling belongs to the screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/domain/product_query.h"
#include "features/sale_screen/domain/items/product_grids.h"
#include "features/sale_screen/presentation/items/paged_products.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "keelson/catalogue/department.h"
#include "keelson/pos_template/pos_template.h"

class ProductPages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")
  Q_PROPERTY(QString pageId READ pageId NOTIFY pageChanged)
  Q_PROPERTY(int quickPage READ quickPage NOTIFY pageChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY pageChanged)
  Q_PROPERTY(PagedProducts* pager READ pager CONSTANT)
  Q_PROPERTY(int revision READ revision NOTIFY productsChanged)
  Q_PROPERTY(bool quickKeys READ quickKeys NOTIFY pageChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY pageChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY pageChanged)
  Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY pageChanged)
  Q_PROPERTY(bool showPrice READ showPrice NOTIFY layoutChanged)
  Q_PROPERTY(bool listLook READ listLook NOTIFY layoutChanged)
  Q_PROPERTY(bool pageListLook READ pageListLook NOTIFY layoutChanged)
  Q_PROPERTY(bool colourLook READ colourLook WRITE setColourLook NOTIFY layoutChanged)

 public:
  // `cashback` takes the cashback key of the quick keys; it must outlive the pages.
  ProductPages(std::shared_ptr<CatalogueRepository> catalogue, CashbackKey& cashback, QObject* parent = nullptr);
  ~ProductPages() override;

  void setLayout(const PosTemplate& layout);
  void setDepartments(const QList<Department>& departments);
  // The drawable keys of every quick-key page of the layout, in page order.
  void setQuickKeyPages(const QList<QList<QuickKeyTile>>& pages);

  [[nodiscard]] QString pageId() const { return _pageId; }
  [[nodiscard]] int quickPage() const { return _quickPage; }
  [[nodiscard]] QString query() const { return _query; }
  // The typed text when it is long enough to search, else empty.
  [[nodiscard]] QString searchText() const;
  void setQuery(const QString& query);
  [[nodiscard]] PagedProducts* pager() const { return _pager; }
  [[nodiscard]] int revision() const { return _revision; }
  // The grids show the quick keys of the page shown rather than a product list.
  [[nodiscard]] bool quickKeys() const;
  [[nodiscard]] QString emptyTitle() const;
  [[nodiscard]] QString emptyMessage() const;
  [[nodiscard]] QString emptyIcon() const;
  [[nodiscard]] bool showPrice() const { return _layout.showPrice; }
  [[nodiscard]] bool listLook() const { return _layout.tileLook == TileLook::list; }
  [[nodiscard]] bool pageListLook() const { return _layout.pageButtonLook == TileLook::list; }
  [[nodiscard]] bool colourLook() const { return _colourLook; }
  void setColourLook(bool colour);
  [[nodiscard]] ProductQuery productQuery() const;

  // The tiles of a grid's slice (count -1 for all from start on), for a
  // block's item; `revision` only makes bindings follow the list.
  Q_INVOKABLE QVariantList tiles(const QString& itemId, int start, int count, int revision) const;
  // Columns, row height and spacing of a grid item in a room.
  Q_INVOKABLE QVariantMap gridFor(const QString& itemId, double width, double height) const;
  // How n page or department keys are arranged in a room: columns, rows,
  // and whether they scroll in one row instead.
  Q_INVOKABLE QVariantMap keyGrid(int n, double width, double height, bool listLook) const;
  Q_INVOKABLE QVariantList pageKeys(const QString& itemId) const;
  Q_INVOKABLE QVariantList departmentKeys(const QString& itemId) const;
  // The tile of a single product key, or an empty map when its product is not shown.
  Q_INVOKABLE QVariantMap productKey(const QString& itemId, int revision) const;

  Q_INVOKABLE void pickPage(const QString& pageId);
  Q_INVOKABLE void chooseProduct(const QString& productId);
  Q_INVOKABLE void chooseDepartment(const QString& departmentId);
  Q_INVOKABLE void chooseCashback() { _cashback.quickCashback(); }

 signals:
  void pageChanged();
  void productsChanged();
  void layoutChanged();
  // The product box is to be emptied (a tile was tapped or a page picked with text typed).
  void queryCleared();
  void productChosen(const QString& productId);
  void departmentChosen(const QString& departmentId);
  // A page was picked: the screen gives the focus back to the product box.
  void pagePicked();

 private:
  [[nodiscard]] std::optional<LayoutItem> itemOf(const QString& itemId) const;
  [[nodiscard]] QVariantMap tileOf(const Product& product, const std::optional<LayoutItem>& block,
                                   const std::optional<QString>& label = std::nullopt,
                                   std::optional<KeyTint> keyTint = std::nullopt) const;
  [[nodiscard]] QVariantMap quickTileOf(const QuickKeyTile& tile, const std::optional<LayoutItem>& block) const;
  void requery();
  QCoro::Task<> loadKeyProducts();

  std::shared_ptr<CatalogueRepository> _catalogue;
  CashbackKey& _cashback;
  PosTemplate _layout;
  QList<Department> _departments;
  QHash<QString, Department> _departmentById;
  QString _pageId;
  int _quickPage = 0;
  QString _query;
  bool _colourLook = false;
  PagedProducts* _pager = nullptr;
  QHash<QString, Product> _keyProducts;
  QList<QList<QuickKeyTile>> _quickPages;
  int _revision = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
