// What a person trying the demo types to approve the PC and to sign in: the
// demo owner's address and password, a demo staff member's Staff ID and the
// demo PIN, all taken from the demo's own made-up accounts, and the words
// `./till run` prints before the demo starts. None of them is a real secret.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

struct DemoSignIn {
  QString email{};     // the owner of the one-shop demo business
  QString password{};  // every demo address's password
  QString shopName{};  // the shop the PC becomes a till of
  std::int64_t staffNumber = 0;
  QString staffName{};
  QString pin{};

  bool operator==(const DemoSignIn&) const = default;
};

// The demo owner who approves the PC without a two-step code, and the staff member who signs in first.
[[nodiscard]] DemoSignIn demoSignIn();
// The lines printed for it.
[[nodiscard]] QStringList demoSignInWords(const DemoSignIn& demo);
