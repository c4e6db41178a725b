// Products loaded a page at a time: the end of the list, answers for a query
// already replaced, a reload that keeps what is shown after a catalogue
// change, and failures of the first and of a later page.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "features/sale_screen/presentation/items/paged_products.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// A catalogue of `size` products answering after `delay` on the fake clock;
// it records every request and can be told to fail.
struct FakeCatalogue {
  int size = 0;
  Millis delay{100};
  bool failing = false;
  struct Request {
    QString text;
    int limit;
    int offset;
    bool operator==(const Request&) const = default;
  };
  // Requests in the order they were asked, so a test can check that no extra one was made and not
  // just what is shown.
  QList<Request> requests;
  std::function<void()> changed;

  // The returned function keeps a pointer to this catalogue, so the catalogue must outlive the
  // pager. The tests declare it first, which makes it the last to be destroyed.
  PagedProducts::Search search() {
    return [this](ProductQuery query, int limit, int offset) -> QCoro::Task<QList<Product>> {
      requests << Request{query.text, limit, offset};
      // Copied before the wait so that a request under way keeps the delay, failure and size it
      // began with; a test can then give two overlapping requests different delays.
      const Millis wait = delay;
      const bool fail = failing;
      const int total = size;
      co_await sleepFor(wait);
      if (fail) throw std::runtime_error("catalogue unreadable");
      QList<Product> page;
      // The last page is cut at the total: with size 100, offset 60 and limit 60 it holds items 60
      // to 99, and an offset at or past the total gives an empty page.
      for (int i = offset; i < std::min(total, offset + limit); ++i) {
        Product product;
        product.id = query.text + QString::number(i);
        page << product;
      }
      co_return page;
    };
  }
  PagedProducts::WatchChanges watch() {
    return [this](std::function<void()> onChange, CatalogueErrorListener) {
      // Only the latest listener is kept, so with two pagers on one catalogue a change reaches the
      // second.
      changed = std::move(onChange);
      return std::make_unique<CatalogueWatch>();
    };
  }
};

ProductQuery typed(const QString& text) {
  ProductQuery query;
  query.text = text;
  return query;
}

}  // namespace

class TestPagedProducts : public QObject {
  Q_OBJECT

 private slots:
  // A new clock for each test, in place before a pager starts its first request. The test's own
  // pagers are gone by the time cleanup() removes it.
  void init() { _clock = std::make_unique<FakeClock>(); }
  void cleanup() { _clock.reset(); }

  void aFullPageIsNotTheEnd() {
    FakeCatalogue catalogue;
    catalogue.size = 60;
    PagedProducts pager(catalogue.search(), catalogue.watch(), typed("a"));
    QVERIFY(pager.loading());
    QVERIFY(!pager.loadedOnce());
    _clock->advance(100ms);
    QCOMPARE(pager.count(), 60);
    // Sixty products fill the first page of 60 exactly, so the pager cannot tell that it was the
    // last. The next request, at offset 60, comes back empty and settles it.
    QVERIFY(!pager.atEnd());
    pager.loadMore();
    pager.loadMore();  // one page at a time
    _clock->advance(100ms);
    QVERIFY(pager.atEnd());
    QCOMPARE(pager.count(), 60);
    QCOMPARE(catalogue.requests, (QList<FakeCatalogue::Request>{{"a", 60, 0}, {"a", 60, 60}}));
    pager.loadMore();
    QCOMPARE(catalogue.requests.size(), 2);
  }

  void anAnswerForAnOlderQueryIsDropped() {
    FakeCatalogue catalogue;
    catalogue.size = 5;
    catalogue.delay = 500ms;
    PagedProducts pager(catalogue.search(), catalogue.watch(), typed("be"));
    catalogue.delay = 100ms;
    pager.setQuery(typed("bea"));
    _clock->advance(100ms);
    QCOMPARE(pager.products().first().id, "bea0");
    // At 500 ms the slower answer for be arrives with ids be0 to be4; were it accepted, be0 would
    // replace bea0.
    _clock->advance(400ms);
    QCOMPARE(pager.products().first().id, "bea0");
    QVERIFY(!pager.loading());
    // The same query again asks for nothing.
    pager.setQuery(typed("bea"));
    QCOMPARE(catalogue.requests.size(), 2);
  }

  void aCatalogueChangeReloadsWhatIsShownInOneRequest() {
    FakeCatalogue catalogue;
    catalogue.size = 500;
    PagedProducts pager(catalogue.search(), catalogue.watch(), typed("c"));
    _clock->advance(100ms);
    pager.loadMore();
    _clock->advance(100ms);
    pager.loadMore();
    _clock->advance(100ms);
    QCOMPARE(pager.count(), 180);
    // Forgets the three page loads so that the comparison sees the reload alone: 3 × 60 = 180
    // products from offset 0, not three requests.
    catalogue.requests.clear();
    catalogue.changed();
    _clock->advance(100ms);
    QCOMPARE(catalogue.requests, (QList<FakeCatalogue::Request>{{"c", 180, 0}}));
    QCOMPARE(pager.count(), 180);
  }

  void failuresShowTheirWordsAndKeepWhatIsShown() {
    FakeCatalogue catalogue;
    catalogue.size = 100;
    catalogue.failing = true;
    PagedProducts first(catalogue.search(), catalogue.watch(), typed("d"));
    _clock->advance(100ms);
    QVERIFY(!first.error()->isEmpty());
    QCOMPARE(first.count(), 0);
    QVERIFY(!first.loading());

    catalogue.failing = false;
    PagedProducts later(catalogue.search(), catalogue.watch(), typed("d"));
    _clock->advance(100ms);
    catalogue.failing = true;
    later.loadMore();
    _clock->advance(100ms);
    QVERIFY(later.error());
    QCOMPARE(later.count(), 60);
    // Scrolling near the end asks again, and a page that loads clears the words.
    catalogue.failing = false;
    // Leaves 2000 − 600 − 1000 = 400 px, near enough to ask again despite the error. The 40
    // products it brings are fewer than a page, which also marks the end.
    later.scrolled(2000, 600, 1000);
    _clock->advance(100ms);
    QVERIFY(!later.error());
    QCOMPARE(later.count(), 100);
    QVERIFY(later.atEnd());
  }

  void scrollingAsksForMoreOnlyNearTheEnd() {
    FakeCatalogue catalogue;
    catalogue.size = 200;
    PagedProducts pager(catalogue.search(), catalogue.watch(), typed("e"));
    _clock->advance(100ms);
    pager.scrolled(3000, 600, 1000);  // 1400 px left
    QCOMPARE(catalogue.requests.size(), 1);
    pager.scrolled(3000, 600, 1900);  // 500 px left
    QCOMPARE(catalogue.requests.size(), 2);
  }

  void aDisposedPagerTellsNothing() {
    FakeCatalogue catalogue;
    catalogue.size = 10;
    PagedProducts pager(catalogue.search(), catalogue.watch(), typed("f"));
    QSignalSpy changes(&pager, &PagedProducts::changed);
    // Disposed while the first request is still waiting, so the answer due at 100 ms must be
    // neither stored nor signalled.
    pager.dispose();
    _clock->advance(100ms);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(pager.count(), 0);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
};

QTEST_GUILESS_MAIN(TestPagedProducts)
#include "tst_paged_products.moc"
