// The display message: its exact JSON text, reading it back, and refusing a
// text that is not a whole, well-formed message without tripping over it.
#include <QSet>
#include <QTest>

#include <unordered_set>

#include "keelson/customer_display/display_message.h"

using namespace std::chrono_literals;

namespace {

// A sale with an offer, lines and a payment filled in, and both sorts of line: goods with a
// positive amount and a saving with a negative one. The qr is left unset so that its null is seen
// in the text.
DisplaySnapshot saleSnapshot() {
  DisplaySnapshot snapshot;
  snapshot.phase = DisplayPhase::sale;
  snapshot.offer = DisplayOffer{QStringLiteral("Cola 500ml"), QStringLiteral("3 for £2.00"),
                                QStringLiteral("Add 1 more"), QStringLiteral("vip"), true};
  snapshot.lines = {{QStringLiteral("Cola 500ml"), 2, 250, false}, {QStringLiteral("3 for £2.00"), 0, -50, true}};
  snapshot.payments = {{QStringLiteral("Cash"), 100}};
  return snapshot;
}

// The settings are moved away from their defaults, so that a value lost on the way shows up as the
// default in the comparison. The two slides differ for the same reason: one is an image, the other
// a promotion with a template.
DisplayData shopData() {
  DisplayData data;
  data.settings.showSavings = false;
  data.settings.palette = PosPalette::dark;
  data.settings.saleBanners = BannerPosition::bottom;
  data.settings.thankYou = QStringLiteral("Ta very much");
  data.settings.thankYouSeconds = 7;
  data.settings.thankYouQr = false;
  // This and idleSeconds below are changed so that the reading test can show they are not part of
  // the message.
  data.settings.idlePromotions = false;
  data.settings.idleSeconds = 20;
  data.colour = QColor(0x12, 0xAB, 0xEF);
  data.businessName = QStringLiteral("Corner Shop");
  Slide idle;
  idle.kind = SlideKind::image;
  idle.seconds = 6;
  idle.mediaUrl = QStringLiteral("https://cdn.example/p.png");
  idle.own = true;
  data.idle = {idle};
  data.idleAnimation = BannerAnimation::slide;
  Slide sale;
  sale.kind = SlideKind::promotion;
  sale.headline = QStringLiteral("Meal deal");
  sale.promotionId = QStringLiteral("p1");
  sale.displayTemplate = DisplayTemplate::mealDeal;
  // Present but holding only defaults, so it is written as a full object; the image slide, which
  // has none, gets null.
  sale.templateData = TemplateData{};
  data.sale = {sale};
  data.saleAnimation = BannerAnimation::none;
  return data;
}

// The smallest well-formed message, for the cases that spoil one part of it.
OrderedJson plainMessage() {
  // Made by the encoder itself, so the starting point stays well-formed when a field is added to
  // the message.
  return OrderedJson::parse(encodeDisplayMessage(DisplaySnapshot(), DisplayData()).toStdString());
}

// Goes through text again, so the cases pass through the decoder's own parsing as a real message
// would.
std::optional<DisplayMessage> decoded(const OrderedJson& json) {
  return decodeDisplayMessage(QString::fromStdString(json.dump()));
}

// Sets, or with no value removes, the field a JSON pointer names.
OrderedJson changed(OrderedJson json, const QString& pointer, const std::optional<QString>& value) {
  // A JSON pointer is a path such as "/settings/dark", with one step for each level.
  const OrderedJson::json_pointer at(pointer.toStdString());
  if (value) {
    // The value is JSON text, so a string needs its own quotes inside the raw literal. A field
    // that is not there yet, such as the offer in a plain message, is created.
    json[at] = OrderedJson::parse(value->toStdString());
  } else {
    // A field can only be erased through the object that holds it, so the pointer is split into
    // its parent and the last name.
    json[at.parent_pointer()].erase(at.back());
  }
  return json;
}

}  // namespace

// Checks the message that carries a DisplaySnapshot and DisplayData as JSON text. One test fixes
// the exact text, one reads it back, and two spoil single parts of a plain message to draw the
// line between faults that refuse the whole message and odd values that fall back to a default.
// The last test covers equality and hashing of snapshots. A change to the format usually touches
// the helpers above, the exact text and both lists of spoiled parts.
class TestDisplayMessage : public QObject {
  Q_OBJECT
 private slots:
  void writesTheExactMessage() {
    // The end of the message, kept apart for length. Field order is part of the expected text.
    // Note that own is written as 1 or 0, while the other flags are true or false.
    const QString slideRows =
        R"("idle":[{"kind":"image","seconds":6,"media_url":"https://cdn.example/p.png","headline":null,"body":null,)"
        R"("background":null,"headline_size":"medium","text_position":"bottom","text_align":"left",)"
        R"("promotion_id":null,"starts_at":null,"ends_at":null,"hidden_at":null,"own":1,"display_template":null,)"
        R"("template_data":null}],"idleAnimation":"slide",)"
        R"("sale":[{"kind":"promotion","seconds":8,"media_url":null,"headline":"Meal deal","body":null,)"
        R"("background":null,"headline_size":"medium","text_position":"bottom","text_align":"left",)"
        R"("promotion_id":"p1","starts_at":null,"ends_at":null,"hidden_at":null,"own":0,"display_template":"meal_deal",)"
        R"("template_data":{"name":"","title":"","kicker":"","big":"","wasPence":null,"savePence":null,"pictures":[],)"
        R"("groups":[],"memberPence":null,"normalPence":null,"ends":null,"headline":null,"line":null,"items":[],)"
        R"("tags":[],"joiner":null,"pick":null,"worthLabel":"Was"}}],"saleAnimation":"none"})";
    // The palette travels as the flag "dark", the colour as upper-case hex, and idlePromotions and
    // idleSeconds do not appear at all.
    QCOMPARE(encodeDisplayMessage(saleSnapshot(), shopData()),
             R"({"phase":"sale","qr":null,)"
             R"("offer":{"product":"Cola 500ml","deal":"3 for £2.00","step":"Add 1 more","group":"vip","prk":true},)"
             R"("lines":[{"name":"Cola 500ml","qty":2,"pence":250,"saving":false},)"
             R"({"name":"3 for £2.00","qty":0,"pence":-50,"saving":true}],)"
             R"("payments":[{"method":"Cash","pence":100}],)"
             R"("settings":{"showSavings":false,"dark":true,"saleBanners":"bottom","thankYou":"Ta very much",)"
             R"("thankYouSeconds":7,"thankYouQr":false},)"
             R"("colour":"#12ABEF","businessName":"Corner Shop",)" +
                 slideRows);

    // Shows how empty parts are written: an unset offer is left out altogether, while an unset qr
    // or thank-you text is null and empty lists stay as []. The settings in this text are the
    // defaults.
    DisplaySnapshot thanks;
    thanks.phase = DisplayPhase::thanks;
    thanks.qr = QStringLiteral("https://r.example/abc");
    QCOMPARE(encodeDisplayMessage(thanks, DisplayData()),
             R"({"phase":"thanks","qr":"https://r.example/abc","lines":[],"payments":[],)"
             R"("settings":{"showSavings":true,"dark":false,"saleBanners":"right","thankYou":null,)"
             R"("thankYouSeconds":5,"thankYouQr":true},"colour":"#F4EFE6","businessName":"",)"
             R"("idle":[],"idleAnimation":"fade","sale":[],"saleAnimation":"fade"})");
  }

  void readsBackWhatItWrites() {
    const DisplayData data = shopData();
    for (const DisplaySnapshot& snapshot : {saleSnapshot(), DisplaySnapshot::idleSnapshot()}) {
      const std::optional<DisplayMessage> message = decodeDisplayMessage(encodeDisplayMessage(snapshot, data));
      // Has to come before the lines below, which read through the optional; on failure it ends
      // the test.
      QVERIFY(message);
      QCOMPARE(message->snapshot, snapshot);
      const TillDisplaySettings& settings = message->data.settings;
      QCOMPARE(settings.showSavings, false);
      QVERIFY(settings.palette == PosPalette::dark);
      QCOMPARE(settings.saleBanners, BannerPosition::bottom);
      QCOMPARE(settings.thankYou, QStringLiteral("Ta very much"));
      QCOMPARE(settings.thankYouSeconds, 7);
      QCOMPARE(settings.thankYouQr, false);
      // Already applied by the till; they do not travel.
      QCOMPARE(settings.idlePromotions, true);
      // The default of 8 and not the 20 put in by shopData, as the value is not sent.
      QCOMPARE(settings.idleSeconds, 8);
      QCOMPARE(message->data.colour, data.colour);
      QCOMPARE(message->data.businessName, data.businessName);
      QCOMPARE(message->data.idle, data.idle);
      QCOMPARE(message->data.idleAnimation, BannerAnimation::slide);
      QCOMPARE(message->data.sale, data.sale);
      QCOMPARE(message->data.saleAnimation, BannerAnimation::none);
    }
  }

  void refusesWhatIsNoMessage_data() {
    QTest::addColumn<QString>("text");
    // Starts from a good message and changes one field, so a refusal can only come from that
    // field. With no value the field is removed.
    const auto spoiled = [](const char* name, const char* pointer, std::optional<QString> value) {
      QTest::newRow(name) << QString::fromStdString(
          changed(plainMessage(), QString::fromLatin1(pointer), value).dump());
    };
    QTest::newRow("not JSON") << "phase=sale";
    QTest::newRow("empty") << "";
    // Without its last three characters the JSON is never closed.
    QTest::newRow("cut short") << encodeDisplayMessage(saleSnapshot(), shopData()).chopped(3);
    QTest::newRow("a list") << "[]";
    // Valid JSON by itself, but the outermost value must be an object.
    QTest::newRow("a string") << R"("idle")";
    spoiled("phase in capitals", "/phase", R"("Sale")");
    spoiled("unknown phase", "/phase", R"("paused")");
    spoiled("no phase", "/phase", std::nullopt);
    spoiled("qr a number", "/qr", "5");
    spoiled("no settings", "/settings", std::nullopt);
    spoiled("settings a list", "/settings", "[]");
    // A null list is refused, not read as an empty one.
    spoiled("lines null", "/lines", "null");
    spoiled("no payments", "/payments", std::nullopt);
    spoiled("line not an object", "/lines", "[1]");
    spoiled("line pence as text", "/lines", R"([{"name":"A","pence":"250","saving":false}])");
    spoiled("line qty with a fraction", "/lines", R"([{"name":"A","qty":1.5,"pence":250,"saving":false}])");
    spoiled("line without saving", "/lines", R"([{"name":"A","qty":1,"pence":250}])");
    // This is 2^64 - 1. It fits an unsigned 64-bit number but not a signed one, so parsing
    // succeeds and the decoder has to check the range itself.
    spoiled("pence beyond 64 bits", "/payments", R"([{"method":"Card","pence":18446744073709551615}])");
    // Written by hand: the JSON library itself will not hold this number.
    QTest::newRow("pence too big for any number")
        << QString::fromStdString(plainMessage().dump())
               .replace(R"("payments":[])", R"("payments":[{"method":"Card","pence":1e400}])");
    spoiled("payment without method", "/payments", R"([{"pence":100}])");
    spoiled("offer without product", "/offer", R"({"deal":"d","step":"s","group":null,"prk":true})");
    spoiled("offer group a number", "/offer", R"({"product":"p","deal":"d","step":"s","group":3})");
    // A whole value is not enough: written as 5.0 it is a floating-point number in JSON and is
    // refused.
    spoiled("seconds with a fraction", "/settings/thankYouSeconds", "5.0");
    spoiled("showSavings missing", "/settings/showSavings", std::nullopt);
    // Compare the defaults test below, where a null or missing thankYouQr is accepted; only a
    // value of the wrong type is refused.
    spoiled("thankYouQr a number", "/settings/thankYouQr", "1");
    spoiled("colour a number", "/colour", "16777215");
    spoiled("idle not a list", "/idle", R"({"kind":"text"})");
    spoiled("idle row not an object", "/idle", R"(["text"])");
    spoiled("idle row seconds as text", "/idle", R"([{"kind":"text","seconds":"8"}])");
    spoiled("sale row with a bad date", "/sale", R"([{"kind":"text","ends_at":"soon"}])");
    // The check reaches into the nested template data, and one bad entry there refuses the whole
    // message.
    spoiled("sale template item not text", "/sale", R"([{"kind":"promotion","template_data":{"items":[false]}}])");
    spoiled("animation a number", "/saleAnimation", "2");
  }
  void refusesWhatIsNoMessage() {
    QFETCH(QString, text);
    QVERIFY(!decodeDisplayMessage(text));
  }

  void missingOrUnknownValuesTakeTheirDefaults() {
    const auto decode = [](const char* pointer, std::optional<QString> value) {
      const std::optional<DisplayMessage> message =
          decoded(changed(plainMessage(), QString::fromLatin1(pointer), value));
      // QVERIFY cannot be used in a lambda that returns a value, because it leaves with a bare
      // return. qFatal stops the program and names the field.
      if (!message) qFatal("a message with %s changed did not decode", pointer);
      return *message;
    };
    // A missing qty on a goods line reads as 1, and in the next check a null one on a saving line
    // reads as 0. value(0) gives an empty line if the list is empty, so that case fails the
    // comparison without reading out of range.
    QCOMPARE(decode("/lines", R"([{"name":"A","pence":250,"saving":false}])").snapshot.lines.value(0).qty, 1);
    QCOMPARE(decode("/lines", R"([{"name":"A","qty":null,"pence":-50,"saving":true}])").snapshot.lines.value(0).qty, 0);
    QCOMPARE(decode("/lines", R"([{"name":"A","qty":3,"pence":250,"saving":false}])").snapshot.lines.value(0).qty, 3);

    // Only a JSON true sets prk. Anything else reads as false and does not refuse the message.
    for (const char* prk : {"1", R"("true")", "null"}) {
      const DisplaySnapshot snapshot =
          decode("/offer", QStringLiteral(R"({"product":"p","deal":"d","step":"s","prk":%1})").arg(QLatin1String(prk)))
              .snapshot;
      QVERIFY(snapshot.offer);
      QVERIFY2(!snapshot.offer->prk, prk);
      QVERIFY(!snapshot.offer->group);
    }
    // An offer that is not an object is dropped and the rest of the message kept, unlike an offer
    // object that lacks its product.
    QVERIFY(!decode("/offer", R"("Add 1 more")").snapshot.offer);

    const QColor standard(0xF4, 0xEF, 0xE6);
    // Blanks around the colour and lower-case digits are accepted.
    QCOMPARE(decode("/colour", R"(" #12abef ")").data.colour, QColor(0x12, 0xAB, 0xEF));
    QCOMPARE(decode("/colour", R"("12ABEF")").data.colour, standard);
    // QColor itself would read the three-digit form, but here only "#" with six digits counts and
    // the standard colour is used.
    QCOMPARE(decode("/colour", R"("#FFF")").data.colour, standard);
    QCOMPARE(decode("/colour", "null").data.colour, standard);

    // An unknown or null position means no banner, not the "right" that fresh settings start with.
    QCOMPARE(decode("/settings/saleBanners", R"("top")").data.settings.saleBanners, BannerPosition::none);
    QCOMPARE(decode("/settings/saleBanners", "null").data.settings.saleBanners, BannerPosition::none);
    QCOMPARE(decode("/settings/saleBanners", R"("left")").data.settings.saleBanners, BannerPosition::left);
    // The number 1 is not true, so the palette stays light.
    QVERIFY(decode("/settings/dark", "1").data.settings.palette == PosPalette::light);
    QCOMPARE(decode("/settings/thankYouQr", std::nullopt).data.settings.thankYouQr, true);
    QCOMPARE(decode("/settings/thankYouQr", "null").data.settings.thankYouQr, true);
    QCOMPARE(decode("/idleAnimation", R"("spin")").data.idleAnimation, BannerAnimation::fade);
    QCOMPARE(decode("/saleAnimation", "null").data.saleAnimation, BannerAnimation::fade);
    QCOMPARE(decode("/businessName", "null").data.businessName, QString());
    QCOMPARE(decode("/businessName", std::nullopt).data.businessName, QString());
    QCOMPARE(decode("/qr", std::nullopt).snapshot.qr, std::nullopt);
  }

  void snapshotsCompareByEveryPart() {
    const DisplaySnapshot snapshot = saleSnapshot();
    QCOMPARE(DisplaySnapshot::idleSnapshot(), DisplaySnapshot());
    QCOMPARE(saleSnapshot(), snapshot);
    QCOMPARE(qHash(saleSnapshot()), qHash(snapshot));
    // The std::hash form must agree with qHash, so that standard and Qt containers treat a
    // snapshot alike.
    QCOMPARE(std::hash<DisplaySnapshot>()(saleSnapshot()), qHash(snapshot));

    // Each entry is the sale snapshot with one part changed, so a part left out of the comparison
    // or the hash is found by the index printed on failure.
    QList<DisplaySnapshot> others;
    DisplaySnapshot other = snapshot;
    other.phase = DisplayPhase::thanks;
    others.append(other);
    other = snapshot;
    other.qr = QStringLiteral("https://r.example/1");
    others.append(other);
    other = snapshot;
    other.offer.reset();
    others.append(other);
    other = snapshot;
    other.offer->prk = false;
    others.append(other);
    other = snapshot;
    // The same two lines in another order make a different snapshot.
    std::swap(other.lines[0], other.lines[1]);
    others.append(other);
    other = snapshot;
    // A single penny inside a nested line has to be noticed.
    other.lines[1].pence = -51;
    others.append(other);
    other = snapshot;
    other.payments.clear();
    others.append(other);
    other = snapshot;
    other.payments[0].method = QStringLiteral("Card");
    others.append(other);
    for (qsizetype i = 0; i < others.size(); ++i) {
      QVERIFY2(others[i] != snapshot, qPrintable(QString::number(i)));
      // Unequal values may share a hash in general. It is asked for here to show that each changed
      // part feeds into the hash.
      QVERIFY2(qHash(others[i]) != qHash(snapshot), qPrintable(QString::number(i)));
    }
  }
};

// Runs without a GUI application; QColor is a plain value and does not need one.
QTEST_GUILESS_MAIN(TestDisplayMessage)
#include "tst_display_message.moc"
