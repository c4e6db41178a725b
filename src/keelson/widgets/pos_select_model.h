// The rules of the till's drop-down chooser: the label its field shows, which
// rows its menu shows for a search (every search word must start a word of the
// row), which rows can be chosen, and how wide the menu is.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Whether every word of `search` starts some word of the label and its search
// words (case ignored). A search of no words matches everything.
bool selectSearchMatches(const QString& search, const QString& label, const QString& searchWords = {});

struct SelectMenuWidths {
  double min = 0;
  double max = 0;
  double row = 0;     // least width of a row and of the empty line
  double search = 0;  // width of the search box
  bool operator==(const SelectMenuWidths&) const = default;
};
// The menu's widths from the field's last measured width, or none before the
// field was ever laid out.
SelectMenuWidths selectMenuWidths(std::optional<double> fieldWidth);

// The height of a select given none: the theme's field padding above and below
// plus 22.
double selectFieldHeight();

// Where an open menu stands against its field: `y` from the field's top and
// the height it gets. It opens 4 below the field when it fits above the
// window's bottom edge (kept `margin` clear); else above the field when there
// is more room there; else below, cut to the room left (its rows scroll).
struct SelectMenuPlace {
  double y = 0;
  double height = 0;
  bool operator==(const SelectMenuPlace&) const = default;
};
SelectMenuPlace selectMenuPlace(double fieldTop, double fieldHeight, double menuHeight, double windowHeight,
                                double margin = 8);

class PosSelectModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The choices in the order shown: maps of "value" and "label".
  Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY changed)
  Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY changed)
  // Values that cannot be chosen (unless current).
  Q_PROPERTY(QVariantList disabled READ disabled WRITE setDisabled NOTIFY changed)
  // A second text per value, keyed by the value's text form.
  Q_PROPERTY(QVariantMap details READ details WRITE setDetails NOTIFY changed)
  // Further words the search matches per value, keyed by the value's text form.
  Q_PROPERTY(QVariantMap searchWords READ searchWords WRITE setSearchWords NOTIFY changed)
  // The menu searches when it has more items than this; below 0: never.
  Q_PROPERTY(int searchAbove READ searchAbove WRITE setSearchAbove NOTIFY changed)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
  // The field's width from its last layout; 0 before it was ever laid out.
  Q_PROPERTY(double fieldWidth READ fieldWidth WRITE setFieldWidth NOTIFY changed)

  Q_PROPERTY(bool hasLabel READ hasLabel NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString detail READ detail NOTIFY changed)
  Q_PROPERTY(bool searches READ searches NOTIFY changed)
  // The rows shown: maps of "value", "label", "detail", "current", "choosable".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(double menuMinWidth READ menuMinWidth NOTIFY changed)
  Q_PROPERTY(double menuMaxWidth READ menuMaxWidth NOTIFY changed)
  Q_PROPERTY(double rowWidth READ rowWidth NOTIFY changed)
  Q_PROPERTY(double searchWidth READ searchWidth NOTIFY changed)
  // The field's height when its select is given none.
  Q_PROPERTY(double fieldHeight READ fieldHeight CONSTANT)

 public:
  using QObject::QObject;

  [[nodiscard]] QVariantList items() const { return _items; }
  void setItems(const QVariantList& items);
  [[nodiscard]] QVariant value() const { return _value; }
  void setValue(const QVariant& value);
  [[nodiscard]] QVariantList disabled() const { return _disabled; }
  void setDisabled(const QVariantList& disabled);
  [[nodiscard]] QVariantMap details() const { return _details; }
  void setDetails(const QVariantMap& details);
  [[nodiscard]] QVariantMap searchWords() const { return _searchWords; }
  void setSearchWords(const QVariantMap& words);
  [[nodiscard]] int searchAbove() const { return _searchAbove; }
  void setSearchAbove(int count);
  [[nodiscard]] QString searchText() const { return _searchText; }
  void setSearchText(const QString& text);
  [[nodiscard]] double fieldWidth() const { return _fieldWidth; }
  void setFieldWidth(double width);

  [[nodiscard]] bool hasLabel() const;
  [[nodiscard]] QString label() const;
  [[nodiscard]] QString detail() const;
  [[nodiscard]] bool searches() const;
  [[nodiscard]] QVariantList rows() const;
  [[nodiscard]] double menuMinWidth() const { return widths().min; }
  [[nodiscard]] double menuMaxWidth() const { return widths().max; }
  [[nodiscard]] double rowWidth() const { return widths().row; }
  [[nodiscard]] double searchWidth() const { return widths().search; }
  [[nodiscard]] double fieldHeight() const { return selectFieldHeight(); }

  // Whether `value` is an item that can be chosen now.
  Q_INVOKABLE bool choosable(const QVariant& value) const;
  // What submitting the search chooses: the first row shown, when it can be
  // chosen; an invalid value otherwise.
  Q_INVOKABLE QVariant submitted() const;
  // {y, height}: see selectMenuPlace; `fieldTop` in the window.
  Q_INVOKABLE QVariantMap menuPlace(double fieldTop, double fieldHeight, double menuHeight, double windowHeight) const {
    const SelectMenuPlace place = selectMenuPlace(fieldTop, fieldHeight, menuHeight, windowHeight);
    return {{QStringLiteral("y"), place.y}, {QStringLiteral("height"), place.height}};
  }

 signals:
  void changed();

 private:
  [[nodiscard]] SelectMenuWidths widths() const;
  [[nodiscard]] std::optional<qsizetype> currentIndex() const;

  QVariantList _items;
  QVariant _value;
  QVariantList _disabled;
  QVariantMap _details;
  QVariantMap _searchWords;
  int _searchAbove = -1;
  QString _searchText;
  double _fieldWidth = 0;
};
