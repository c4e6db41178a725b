// What a promotion poster shows, decided from its template and template data:
// the words over the big figure, the figure, what the deal is worth and what
// it saves, the products it names and its closing words, with the sizes that
// depend on them. The poster's QML binds to a DealPoster and only lays out.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include "features/customer_display/presentation/deal_tones.h"
#include "keelson/customer_display/slide_look.h"
#include "keelson/customer_display/template_data.h"

// One product named on the poster, with what stands before it.
struct DealNameRow {
  Q_GADGET
  QML_VALUE_TYPE(dealNameRow)
  Q_PROPERTY(QString joiner MEMBER joiner CONSTANT)
  Q_PROPERTY(double gapAbove MEMBER gapAbove CONSTANT)
  Q_PROPERTY(QString tag MEMBER tag CONSTANT)
  Q_PROPERTY(double tagGapAbove MEMBER tagGapAbove CONSTANT)
  Q_PROPERTY(QString name MEMBER name CONSTANT)

 public:
  QString joiner;          // the sign set before the name; empty for none
  double gapAbove = 0;     // poster units of space before the name, when it has no joiner
  QString tag;             // the short label over the name; empty for none
  double tagGapAbove = 0;  // poster units of space above the tag
  QString name;

  bool operator==(const DealNameRow&) const = default;
};

struct DealPosterContent {
  bool message = false;  // the message template: a headline and a line, nothing else
  bool member = false;   // the member price template
  QString kicker;        // over the figure; may be empty
  QString figure;        // may hold a line break
  std::optional<std::int64_t> worth;
  QString worthText;  // empty without a worth
  bool worthStruck = false;
  std::optional<std::int64_t> saving;
  QString savingText;  // empty unless there is a saving above 0
  std::optional<QString> pick;
  QList<DealNameRow> names;  // at most five
  int namesInAll = 0;        // before the cut to five
  QString moreText;          // "and 2 more", empty when none was left out
  std::optional<QString> ends;
  QString headline;  // the message template's words
  QString line;

  // The big figure's size in poster units, upright or wide.
  [[nodiscard]] double figureSize(bool narrow) const;
  // The names' size in poster units, upright or wide.
  [[nodiscard]] double namesSize(bool narrow) const;
  // The saving's size in poster units, upright or wide.
  [[nodiscard]] static double savingSize(bool narrow);
  // The line about scanning the loyalty app: member posters, upright only.
  [[nodiscard]] QString memberLine(bool narrow) const;

  bool operator==(const DealPosterContent&) const = default;
};

[[nodiscard]] DealPosterContent dealPosterOf(DisplayTemplate displayTemplate, const TemplateData& data);

// The template as a slide holds it (the member, or its number), or as its
// key text; none for anything else.
[[nodiscard]] std::optional<DisplayTemplate> displayTemplateOfValue(const QVariant& value);
// Template data as a slide holds it, or in its JSON form (a map or a JSON
// text); empty data for anything else or for JSON that does not read.
[[nodiscard]] TemplateData templateDataOfValue(const QVariant& value);

// One poster as its QML sees it.
class DealPoster : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant template READ displayTemplate WRITE setDisplayTemplate NOTIFY changed)
  Q_PROPERTY(QVariant templateData READ templateData WRITE setTemplateData NOTIFY changed)
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY changed)
  Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY changed)

  Q_PROPERTY(DealTones tones READ tones NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(bool message READ message NOTIFY changed)
  Q_PROPERTY(bool member READ member NOTIFY changed)
  Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
  Q_PROPERTY(QString figure READ figure NOTIFY changed)
  Q_PROPERTY(double figureSize READ figureSize NOTIFY changed)
  Q_PROPERTY(QString worthText READ worthText NOTIFY changed)
  Q_PROPERTY(bool worthStruck READ worthStruck NOTIFY changed)
  Q_PROPERTY(QString savingText READ savingText NOTIFY changed)
  Q_PROPERTY(double savingSize READ savingSize NOTIFY changed)
  Q_PROPERTY(QString pick READ pick NOTIFY changed)
  Q_PROPERTY(QVariantList names READ names NOTIFY changed)
  Q_PROPERTY(double namesSize READ namesSize NOTIFY changed)
  Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
  Q_PROPERTY(QString ends READ ends NOTIFY changed)
  Q_PROPERTY(QString memberLine READ memberLine NOTIFY changed)
  Q_PROPERTY(QString headline READ headline NOTIFY changed)
  Q_PROPERTY(QString line READ line NOTIFY changed)

 public:
  using QObject::QObject;

  [[nodiscard]] QVariant displayTemplate() const { return _template; }
  void setDisplayTemplate(const QVariant& value);
  [[nodiscard]] QVariant templateData() const { return _data; }
  void setTemplateData(const QVariant& value);
  [[nodiscard]] QColor background() const { return _background; }
  void setBackground(const QColor& value);
  [[nodiscard]] bool narrow() const { return _narrow; }
  void setNarrow(bool value);

  [[nodiscard]] DealTones tones() const { return _tones; }
  [[nodiscard]] QColor accent() const { return _content.member ? _tones.gold : _tones.red; }
  [[nodiscard]] bool message() const { return _content.message; }
  [[nodiscard]] bool member() const { return _content.member; }
  [[nodiscard]] QString kicker() const { return _content.kicker; }
  [[nodiscard]] QString figure() const { return _content.figure; }
  [[nodiscard]] double figureSize() const { return _content.figureSize(_narrow); }
  [[nodiscard]] QString worthText() const { return _content.worthText; }
  [[nodiscard]] bool worthStruck() const { return _content.worthStruck; }
  [[nodiscard]] QString savingText() const { return _content.savingText; }
  [[nodiscard]] double savingSize() const { return DealPosterContent::savingSize(_narrow); }
  [[nodiscard]] QString pick() const { return _content.pick.value_or(QString()); }
  [[nodiscard]] QVariantList names() const;
  [[nodiscard]] double namesSize() const { return _content.namesSize(_narrow); }
  [[nodiscard]] QString moreText() const { return _content.moreText; }
  [[nodiscard]] QString ends() const { return _content.ends.value_or(QString()); }
  [[nodiscard]] QString memberLine() const { return _content.memberLine(_narrow); }
  [[nodiscard]] QString headline() const { return _content.headline; }
  [[nodiscard]] QString line() const { return _content.line; }

 signals:
  void changed();

 private:
  void refresh();

  QVariant _template;
  QVariant _data;
  QColor _background = defaultDisplayColour();
  bool _narrow = false;
  DealTones _tones = DealTones::on(defaultDisplayColour());
  DealPosterContent _content;
};
