// Secrets of the till on Windows: one file per secret in the till's folder,
// its bytes protected with DPAPI for the signed-in Windows user, so another
// account or another PC cannot read them. Win32 and the standard library only.
#pragma once

#include <optional>
#include <string>

class DpapiSecretFiles {
 public:
  // `folder` is created on first write.
  explicit DpapiSecretFiles(std::wstring folder);

  // Each throws std::system_error when Windows refuses (access, a damaged or
  // foreign file); the error never carries the secret.
  [[nodiscard]] std::optional<std::string> read(const std::string& name) const;
  void write(const std::string& name, const std::string& secret) const;
  // Removing a name that holds nothing succeeds.
  void remove(const std::string& name) const;

 private:
  [[nodiscard]] std::wstring pathOf(const std::string& name, const wchar_t* suffix) const;

  std::wstring _folder;
};
