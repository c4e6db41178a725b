// The product keys' look as the organisation's settings give it: read once
// and kept, photos until the read answers and when it fails, and read again
// when dropped, an answer to a read made before the drop being left unkept.
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <deque>
#include <stdexcept>

#include "features/sale_screen/presentation/items/button_look_cache.h"
#include "keelson/errors.h"

namespace {

// Reads that answer only when told to, in the order they were asked.
class HeldReads : public QObject {
  Q_OBJECT
 public:
  struct Answer {
    std::optional<ButtonLook> look;  // none: the read fails
  };
  int asked = 0;
  std::deque<Answer> answers;

  ButtonLookCache::Read read() {
    return [this]() -> QCoro::Task<ButtonLook> {
      const int mine = asked++;
      while (answered <= mine) co_await qCoro(this, &HeldReads::answer);
      const Answer given = answers.front();
      answers.pop_front();
      if (!given.look) throw std::runtime_error("settings table missing");
      co_return *given.look;
    };
  }
  // Lets the oldest waiting read answer with `look` (none: it fails).
  void release(std::optional<ButtonLook> look) {
    answers.push_back({look});
    ++answered;
    emit answer();
  }

 signals:
  void answer();

 private:
  int answered = 0;
};

// The places of the reports made while it lives.
class Reports {
 public:
  Reports() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { places.append(where); });
  }
  ~Reports() { errorListeners().pop_back(); }
  QStringList places;
};

}  // namespace

class TestButtonLookCache : public QObject {
  Q_OBJECT

 private slots:
  void theLookIsReadOnceAndPhotoUntilThen_data() {
    QTest::addColumn<std::optional<ButtonLook>>("answer");
    QTest::addColumn<ButtonLook>("kept");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("colour") << std::optional(ButtonLook::colour) << ButtonLook::colour << QStringList();
    QTest::newRow("photo") << std::optional(ButtonLook::photo) << ButtonLook::photo << QStringList();
    QTest::newRow("the read fails") << std::optional<ButtonLook>() << ButtonLook::photo
                                    << QStringList{"read product button look"};
  }
  void theLookIsReadOnceAndPhotoUntilThen() {
    QFETCH(std::optional<ButtonLook>, answer);
    QFETCH(ButtonLook, kept);
    QFETCH(QStringList, reported);
    Reports reports;
    HeldReads reads;
    ButtonLookCache cache(reads.read());
    QSignalSpy read(&cache, &ButtonLookCache::read);
    QCOMPARE(reads.asked, 1);
    QCOMPARE(cache.value(), std::nullopt);
    QCOMPARE(cache.look(), ButtonLook::photo);

    reads.release(answer);
    QTRY_COMPARE(read.count(), 1);
    QCOMPARE(cache.value(), std::optional(kept));
    QCOMPARE(cache.look(), kept);
    QCOMPARE(reports.places, reported);
    QCOMPARE(reads.asked, 1);
  }

  void aDroppedLookIsReadAgainAndAnEarlierAnswerIsNotKept() {
    HeldReads reads;
    ButtonLookCache cache(reads.read());
    QSignalSpy changed(&cache, &ValueNotifier::changed);
    reads.release(ButtonLook::colour);
    QTRY_COMPARE(cache.value(), std::optional(ButtonLook::colour));
    QCOMPARE(changed.count(), 1);

    // Dropped: photos again until the new read answers.
    cache.drop();
    QCOMPARE(reads.asked, 2);
    QCOMPARE(cache.value(), std::nullopt);
    QCOMPARE(cache.look(), ButtonLook::photo);
    QCOMPARE(changed.count(), 2);

    // Dropped again while that read runs: only the newest read's answer counts.
    cache.drop();
    QCOMPARE(reads.asked, 3);
    reads.release(ButtonLook::colour);
    QTest::qWait(0);
    QCOMPARE(cache.value(), std::nullopt);
    reads.release(ButtonLook::photo);
    QTRY_COMPARE(cache.value(), std::optional(ButtonLook::photo));
  }
};

QTEST_GUILESS_MAIN(TestButtonLookCache)
#include "tst_button_look_cache.moc"
