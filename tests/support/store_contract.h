// What the contract suites share: each case runs once against the till
// database's store and once against the demo shop's in-memory twin, so a
// twin that answers differently fails the same case the database passes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

#include "support/task_wait.h"

// The rows of a contract case's `_data` table: "database" and "memory" in a
// QString column named "kind".
inline void addStoreKinds() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("database") << QStringLiteral("database");
  QTest::newRow("memory") << QStringLiteral("memory");
}

// A row per store for one case of a table whose first column is "kind":
// named "<kind>: <name>", with `values` in the further columns.
template <typename... Values>
void addStoreRows(const char* name, const Values&... values) {
  for (const char* kind : {"database", "memory"}) {
    (QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kind), QLatin1String(name))))
     << QString::fromLatin1(kind) << ... << values);
  }
}

[[nodiscard]] inline bool isDatabase(const QString& kind) { return kind == QLatin1String("database"); }

// The words of the `Refusal` the task fails with, or "(no refusal)" when it
// ends well; any other failure reaches the test as it is.
template <typename Refusal, typename T>
QString refusalOf(QCoro::Task<T>&& task) {
  try {
    awaitTask(task);
  } catch (const Refusal& error) {
    if constexpr (requires { error.message(); }) {
      return error.message();
    } else {
      return QString::fromUtf8(error.what());
    }
  }
  return QStringLiteral("(no refusal)");
}

// The ids of what a list read gave, in its order.
template <typename T>
QStringList idsOf(const QList<T>& values) {
  QStringList ids;
  for (const T& value : values) ids << value.id;
  return ids;
}

// Every value a live read has given, in the order given.
template <typename T>
struct Heard {
  QList<T> values;

  [[nodiscard]] std::function<void(const T&)> listener() {
    return [this](const T& value) { values << value; };
  }
  // The latest value; a default one before the first arrives.
  [[nodiscard]] T last() const { return values.isEmpty() ? T{} : values.last(); }
};
