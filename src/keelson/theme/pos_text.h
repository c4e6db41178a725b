// The till's type scale: the named text styles every screen draws with, and the
// operations that make the monospaced-figure, receipt, voided and wordmark
// styles.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One text style. Fields the style leaves unset stay unset when it is applied,
// so the surrounding text decides them.
struct PosTextStyle {
  Q_GADGET
  QML_VALUE_TYPE(posTextStyle)
  Q_PROPERTY(QString family READ familyName CONSTANT)
  Q_PROPERTY(double size READ pixelSize CONSTANT)
  Q_PROPERTY(int weight READ fontWeight CONSTANT)
  Q_PROPERTY(QColor color READ textColor CONSTANT)
  // Line height as a multiple of the size; 1 when the style leaves it unset.
  Q_PROPERTY(double lineHeight READ lineHeightOrOne CONSTANT)
  Q_PROPERTY(double letterSpacing READ letterSpacingOrZero CONSTANT)
  Q_PROPERTY(bool tabular READ isTabular CONSTANT)
  Q_PROPERTY(QFont font READ font CONSTANT)
  Q_PROPERTY(bool struck READ isStruck CONSTANT)
  Q_PROPERTY(QColor strikeColor READ strikeLineColor CONSTANT)
  Q_PROPERTY(double strikeThickness READ strikeLineThickness CONSTANT)

 public:
  std::optional<QString> family;
  std::optional<double> size;
  std::optional<int> weight;
  std::optional<double> height;         // line height, a multiple of the size
  std::optional<double> letterSpacing;  // logical pixels
  std::optional<QColor> color;
  bool tabularFigures = false;
  // A strike-through line, drawn `strikeScale` times as thick as the face's own.
  std::optional<QColor> strike;
  double strikeScale = 1.0;

  [[nodiscard]] QString familyName() const { return family.value_or(QString()); }
  [[nodiscard]] double pixelSize() const { return size.value_or(0); }
  [[nodiscard]] int fontWeight() const { return weight.value_or(400); }
  [[nodiscard]] QColor textColor() const { return color.value_or(QColor()); }
  [[nodiscard]] double lineHeightOrOne() const { return height.value_or(1.0); }
  [[nodiscard]] double letterSpacingOrZero() const { return letterSpacing.value_or(0.0); }
  [[nodiscard]] bool isTabular() const { return tabularFigures; }
  [[nodiscard]] bool isStruck() const { return strike.has_value(); }
  [[nodiscard]] QColor strikeLineColor() const { return strike.value_or(QColor()); }
  [[nodiscard]] double strikeLineThickness() const;
  // The face, size, weight and letter spacing as a font.
  [[nodiscard]] QFont font() const;

  // The same style with one value replaced.
  Q_INVOKABLE PosTextStyle withSize(double pixels) const;
  Q_INVOKABLE PosTextStyle withWeight(int value) const;
  Q_INVOKABLE PosTextStyle withColor(const QColor& value) const;
  Q_INVOKABLE PosTextStyle withLineHeight(double multiple) const;
  Q_INVOKABLE PosTextStyle withLetterSpacing(double pixels) const;
  // This style with every value that `over` sets taken from `over`.
  Q_INVOKABLE PosTextStyle merged(const PosTextStyle& over) const;

  bool operator==(const PosTextStyle&) const = default;
};

namespace PosText {
PosTextStyle h1();
PosTextStyle h2();
PosTextStyle h3();
PosTextStyle body();
PosTextStyle muted();
PosTextStyle caption();
PosTextStyle label();
PosTextStyle button();
PosTextStyle failure();
PosTextStyle total();
// Interface face with tabular figures, so amounts line up in columns.
PosTextStyle mono(std::optional<QColor> color = {}, double size = 15, int weight = 500);
// The receipt face, always in the receipt's own near-black.
PosTextStyle receipt(double size, int weight = 500);
// Only a strike line, for merging over the style of voided text.
PosTextStyle voided(std::optional<QColor> line = {});
// `style` in the interface face, nothing else changed.
PosTextStyle weighted(const PosTextStyle& style);
// The product's name drawn as text.
PosTextStyle wordmark(const QColor& color, double size);

// The height of one line of `font` set `multiple` times its size, in logical
// pixels. Line heights are multiples of the size, not of the face's own line
// spacing, which is about a quarter taller than the size.
double linePixels(const QFont& font, double multiple);

// The width of a line of text at a size.
using LineWidth = std::function<double(const QString& line, double size)>;
// The largest size from `size` down to `smallest`, in half pixels, at which
// every word of `text` fits `width` and the words, broken only between them,
// fill at most `lines` lines; `smallest` when none does. A name so set is
// shown whole, never cut inside a word.
double wholeWordsSize(const QString& text, double size, double width, int lines, double smallest,
                      const LineWidth& measure);
// The same, measured in `style` at each size.
double wholeWordsSize(const QString& text, const PosTextStyle& style, double width, int lines, double smallest);
}  // namespace PosText

// The type scale as QML sees it: `PosText.h2.font`, `PosText.mono(...)`.
class PosTextStyles : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PosText)
  QML_SINGLETON
  Q_PROPERTY(PosTextStyle h1 READ h1 CONSTANT)
  Q_PROPERTY(PosTextStyle h2 READ h2 CONSTANT)
  Q_PROPERTY(PosTextStyle h3 READ h3 CONSTANT)
  Q_PROPERTY(PosTextStyle body READ body CONSTANT)
  Q_PROPERTY(PosTextStyle muted READ muted CONSTANT)
  Q_PROPERTY(PosTextStyle caption READ caption CONSTANT)
  Q_PROPERTY(PosTextStyle label READ label CONSTANT)
  Q_PROPERTY(PosTextStyle button READ button CONSTANT)
  Q_PROPERTY(PosTextStyle failure READ failure CONSTANT)
  Q_PROPERTY(PosTextStyle total READ total CONSTANT)
  Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
  Q_PROPERTY(QString outlinedIconFamily READ outlinedIconFamily CONSTANT)

 public:
  using QObject::QObject;
  [[nodiscard]] PosTextStyle h1() const { return PosText::h1(); }
  [[nodiscard]] PosTextStyle h2() const { return PosText::h2(); }
  [[nodiscard]] PosTextStyle h3() const { return PosText::h3(); }
  [[nodiscard]] PosTextStyle body() const { return PosText::body(); }
  [[nodiscard]] PosTextStyle muted() const { return PosText::muted(); }
  [[nodiscard]] PosTextStyle caption() const { return PosText::caption(); }
  [[nodiscard]] PosTextStyle label() const { return PosText::label(); }
  [[nodiscard]] PosTextStyle button() const { return PosText::button(); }
  [[nodiscard]] PosTextStyle failure() const { return PosText::failure(); }
  [[nodiscard]] PosTextStyle total() const { return PosText::total(); }
  [[nodiscard]] QString iconFamily() const;
  [[nodiscard]] QString outlinedIconFamily() const;

  Q_INVOKABLE PosTextStyle mono() const { return PosText::mono(); }
  Q_INVOKABLE PosTextStyle mono(const QColor& color, double size = 15, int weight = 500) const {
    return PosText::mono(color, size, weight);
  }
  Q_INVOKABLE PosTextStyle receipt(double size, int weight = 500) const { return PosText::receipt(size, weight); }
  Q_INVOKABLE PosTextStyle voided() const { return PosText::voided(); }
  Q_INVOKABLE PosTextStyle voided(const QColor& line) const { return PosText::voided(line); }
  Q_INVOKABLE PosTextStyle weighted(const PosTextStyle& style) const { return PosText::weighted(style); }
  Q_INVOKABLE PosTextStyle wordmark(const QColor& color, double size) const { return PosText::wordmark(color, size); }
  // For a Text's fixed line height: `lineHeightMode: Text.FixedHeight;
  // lineHeight: PosText.linePixels(font, 1.45)`.
  Q_INVOKABLE double linePixels(const QFont& font, double multiple) const {
    return PosText::linePixels(font, multiple);
  }
  // For a wrapped name that must not lose the end of a word: the size to set
  // it at (`style.withSize(...)`), with `maximumLineCount: lines`.
  Q_INVOKABLE double wholeWordsSize(const QString& text, const PosTextStyle& style, double width, int lines,
                                    double smallest) const {
    return PosText::wholeWordsSize(text, style, width, lines, smallest);
  }
};
