// DPAPI-protected secret files: written beside the final name and moved over
// it, so a crash leaves either the old secret or the new one.
#include "keelson/storage/win/dpapi_secret_files.h"

#include <windows.h>

#include <dpapi.h>

#include <system_error>
#include <vector>

namespace {

// Seals each secret with DPAPI for the current Windows user and keeps it in its own file. Writing
// seals in memory first, so the clear text is not written to disk, then moves a flushed temporary
// file over the old one; reading checks the size before it unseals. A missing file reads as no
// secret and deletes quietly, while other failures end here as std::system_error. The default code
// is read at the point of call, so a caller that does anything else after the failure must save
// the code first.
[[noreturn]] void fail(const char* what, DWORD code = GetLastError()) {
  throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

// Closes a Win32 handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : _handle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (_handle != INVALID_HANDLE_VALUE) CloseHandle(_handle);
  }
  [[nodiscard]] HANDLE get() const { return _handle; }
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
  [[nodiscard]] bool valid() const { return _handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE _handle;
};

// Frees a buffer that DPAPI allocated, wiping it first when it held clear text.
class LocalBlob {
 public:
  LocalBlob() = default;
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;
  ~LocalBlob() {
    if (blob.pbData != nullptr) {
      // Sealed output is wiped too, as the blob does not record which kind it holds. A plain
      // memset just before the free could be optimised away.
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
  DATA_BLOB blob{0, nullptr};
};

}  // namespace

DpapiSecretFiles::DpapiSecretFiles(std::wstring folder) : _folder(std::move(folder)) {}

std::wstring DpapiSecretFiles::pathOf(const std::string& name, const wchar_t* suffix) const {
  // Names were checked to be a-z, 0-9 and _ before they reach here, so a
  // byte-for-byte widening is exact.
  std::wstring path = _folder + L"\\";
  for (char c : name) path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return path + suffix;
}

std::optional<std::string> DpapiSecretFiles::read(const std::string& name) const {
  // Sharing for reading only keeps the file from being changed between sizing and reading it.
  Handle file(CreateFileW(pathOf(name, L".secret").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    // The folder is first made by write, so a missing path also means that nothing is stored yet.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    fail("open the protected secret", code);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) fail("size the protected secret");
  // Exactly 1,048,576 bytes still pass; one more is refused before any memory is set aside, which
  // also keeps the size within a DWORD.
  if (size.QuadPart > 1024 * 1024) fail("read the protected secret", ERROR_FILE_CORRUPT);
  std::vector<BYTE> sealed(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!sealed.empty() && !ReadFile(file.get(), sealed.data(), static_cast<DWORD>(sealed.size()), &read, nullptr)) {
    fail("read the protected secret");
  }
  if (read != sealed.size()) fail("read the protected secret", ERROR_HANDLE_EOF);

  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
  LocalBlob out;
  // With prompts forbidden, DPAPI fails instead of waiting for an answer on a worker thread.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    fail("unprotect the secret");
  }
  // Copied by length, so zero bytes survive, and before the destructor wipes the DPAPI buffer.
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

void DpapiSecretFiles::write(const std::string& name, const std::string& secret) const {
  // This makes only the last folder level; its parent must already exist.
  if (!CreateDirectoryW(_folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    fail("create the secrets folder");
  }
  // DATA_BLOB has no const form; CryptProtectData only reads its input, so the cast changes
  // nothing.
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  LocalBlob sealed;
  if (!CryptProtectData(&in, L"till secret", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob)) {
    fail("protect the secret");
  }

  const std::wstring temporary = pathOf(name, L".secret.tmp");
  {
    // CREATE_ALWAYS reuses a temporary file left by an interrupted write. The inner block closes
    // this unshared handle, which would otherwise block the move.
    Handle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail("create the protected secret");
    DWORD written = 0;
    if (!WriteFile(file.get(), sealed.blob.pbData, sealed.blob.cbData, &written, nullptr) ||
        written != sealed.blob.cbData || !FlushFileBuffers(file.get())) {
      const DWORD code = GetLastError();
      DeleteFileW(temporary.c_str());
      fail("write the protected secret", code);
    }
  }
  if (!MoveFileExW(temporary.c_str(), pathOf(name, L".secret").c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Saved before the clean-up, since DeleteFileW may replace the last error.
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    fail("replace the protected secret", code);
  }
}

void DpapiSecretFiles::remove(const std::string& name) const {
  if (!DeleteFileW(pathOf(name, L".secret").c_str())) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) fail("delete the protected secret", code);
  }
}
