// The details of a product being added where staff's choice and what was
// found online differ (or where staff took the found value): the rows of the
// panel that lets staff keep their own value or use the online one.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

enum class OnlineDetail { name, category, vat, idCheck };

inline constexpr std::array<OnlineDetail, 4> kOnlineDetails{OnlineDetail::name, OnlineDetail::category,
                                                            OnlineDetail::vat, OnlineDetail::idCheck};

// "Name", "Category", "VAT", "ID check".
QString labelOf(OnlineDetail detail);
// The member's name, used in the panel's keys: "name", "category", "vat", "idCheck".
QString nameOf(OnlineDetail detail);
// "OnlineDetail.idCheck", for logs and crash reports.
QString diagnosticName(OnlineDetail detail);
// None for any text that names no detail.
std::optional<OnlineDetail> onlineDetailNamed(const QString& name);

struct OnlineDetailRow {
  OnlineDetail detail = OnlineDetail::name;
  QString ours{};    // staff's value, as words
  QString online{};  // the value found online, as words
  // The online category is not one of the shop's and would be made.
  bool newCategory = false;

  bool operator==(const OnlineDetailRow&) const = default;
};

// A row as the panel shows it: with whether staff chose the online value.
struct OnlineDetailLine {
  OnlineDetailRow row{};
  bool used = false;

  bool operator==(const OnlineDetailLine&) const = default;
};

// The rows in the panel's order: the ID check first, since whether the
// product may be sold to anyone rests on it, then the others as given.
QList<OnlineDetailLine> panelOrder(QList<OnlineDetailLine> lines);
