// The Windows spooler: one RAW job per send, the job's and the queue's status
// words read back for the job check, and the queues listed for discovery.
#include "core/hardware/transport/print_queue_system.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

// Windows wants UTF-16, so the text is converted in two passes, the first only measuring. The byte
// length is passed explicitly, so the size leaves out a terminator: "Küche" is 6 bytes in UTF-8
// and gives 5 wide characters.
std::wstring wide(const std::string& text) {
  // MultiByteToWideChar rejects a length of 0, so empty text never reaches it.
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  // A length of -1 makes the call read up to the terminator and count it, so "Bar" measures 4 and
  // the string below is made 3 long.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // 0 means the conversion failed and 1 means there was nothing but the terminator.
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

QueueSubmitResult failed(const char* call, DWORD error) {
  QueueSubmitResult result;
  result.outcome = QueueSubmitResult::Outcome::failed;
  result.call = call;
  result.error = static_cast<std::int64_t>(error);
  // Only this code marks the queue itself as unknown; other errors leave the flag false, whichever
  // call they came from.
  result.noSuchQueue = error == ERROR_INVALID_PRINTER_NAME;
  return result;
}

// Closes the printer handle whatever way the call leaves.
struct PrinterHandle {
  HANDLE handle = nullptr;
  ~PrinterHandle() {
    // Null stands for "never opened". A copy of this struct would close the same handle twice, so
    // keep it a local of the function that opened it.
    if (handle != nullptr) ClosePrinter(handle);
  }
};

}  // namespace

const char* queueErrorPrefix() { return "win32-"; }

QueueSubmitResult submitQueueJob(const std::string& queue, const std::string& bytes, const std::string& jobName) {
  std::wstring name = wide(queue);
  PrinterHandle printer;
  if (!OpenPrinterW(name.data(), &printer.handle, nullptr)) {
    // Whatever a failed open left here must not reach the destructor's ClosePrinter.
    printer.handle = nullptr;
    return failed("OpenPrinter", GetLastError());
  }
  std::wstring document = wide(jobName);
  // RAW has the spooler hand the bytes on as they are. The name and data type sit in local strings
  // because DOC_INFO_1W takes writable pointers, which must stay valid through StartDocPrinterW.
  std::wstring dataType = L"RAW";
  DOC_INFO_1W info{};
  info.pDocName = document.data();
  info.pOutputFile = nullptr;
  info.pDatatype = dataType.data();
  const DWORD jobId = StartDocPrinterW(printer.handle, 1, reinterpret_cast<LPBYTE>(&info));
  // No document was started, so EndDocPrinter is not due. The error is read before the handle's
  // destructor can run and change it.
  if (jobId == 0) return failed("StartDocPrinter", GetLastError());

  QueueSubmitResult result;
  if (!StartPagePrinter(printer.handle)) {
    result = failed("StartPagePrinter", GetLastError());
  } else {
    // WritePrinter takes a non-const buffer, hence the copy.
    std::vector<unsigned char> native(bytes.begin(), bytes.end());
    DWORD written = 0;
    if (!WritePrinter(printer.handle, native.data(), static_cast<DWORD>(native.size()), &written)) {
      result = failed("WritePrinter", GetLastError());
    } else if (written != native.size()) {
      // The call succeeded but took fewer bytes than given, so there is no Windows error to
      // report, only the count.
      result.outcome = QueueSubmitResult::Outcome::shortWrite;
      result.written = written;
    } else if (!EndPagePrinter(printer.handle)) {
      result = failed("EndPagePrinter", GetLastError());
    } else {
      result.outcome = QueueSubmitResult::Outcome::submitted;
      // The id is filled in only on full success; it is what readQueueJob needs to find the job
      // again.
      result.jobId = jobId;
    }
  }
  // Once StartDocPrinterW has succeeded each path comes through here, failed ones too, to close
  // the document. The result already holds its error, so this call cannot overwrite it.
  EndDocPrinter(printer.handle);
  return result;
}

JobReading readQueueJob(const std::string& queue, std::uint32_t jobId) {
  std::wstring name = wide(queue);
  PrinterHandle printer;
  JobReading reading;
  if (!OpenPrinterW(name.data(), &printer.handle, nullptr)) {
    printer.handle = nullptr;
    return reading;
  }
  DWORD needed = 0;
  // Asking with no buffer is expected to fail while setting the needed size; failing with no size
  // is a real error.
  if (!GetJobW(printer.handle, jobId, 1, nullptr, 0, &needed) && needed == 0) {
    // The spooler answers an unknown job id with "invalid parameter".
    if (GetLastError() == ERROR_INVALID_PARAMETER) reading.kind = JobReading::Kind::gone;
    return reading;
  }
  if (needed == 0) {
    reading.kind = JobReading::Kind::gone;
    return reading;
  }
  std::vector<BYTE> buffer(needed);
  // The job can leave the queue between the two calls. That returns the reading with its default
  // kind, not as gone.
  if (!GetJobW(printer.handle, jobId, 1, buffer.data(), needed, &needed)) return reading;
  reading.kind = JobReading::Kind::listed;
  reading.status = static_cast<std::uint32_t>(reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->Status);
  return reading;
}

QueueWords readQueueWords(const std::string& queue) {
  std::wstring name = wide(queue);
  PrinterHandle printer;
  QueueWords words;
  if (!OpenPrinterW(name.data(), &printer.handle, nullptr)) {
    printer.handle = nullptr;
    return words;
  }
  // Set before the status is asked for, so a caller can tell a queue that would not open from one
  // that opened but gave no words.
  words.opened = true;
  DWORD needed = 0;
  GetPrinterW(printer.handle, 2, nullptr, 0, &needed);
  if (needed == 0) return words;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer.handle, 2, buffer.data(), needed, &needed)) return words;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  words.attributes = static_cast<std::uint32_t>(info->Attributes);
  words.status = static_cast<std::uint32_t>(info->Status);
  return words;
}

std::vector<QueueEntry> listPrintQueues() {
  constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
  // No printers and a failed call look the same here: both give an empty list.
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count)) return {};
  std::vector<QueueEntry> entries;
  // The structures and the strings they point to share this one buffer, so the names are converted
  // to owned text while it is alive.
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    QueueEntry entry;
    entry.attributes = static_cast<std::uint32_t>(infos[i].Attributes);
    entry.driver = narrow(infos[i].pDriverName);
    entry.name = narrow(infos[i].pPrinterName);
    entry.port = narrow(infos[i].pPortName);
    entry.status = static_cast<std::uint32_t>(infos[i].Status);
    entries.push_back(std::move(entry));
  }
  return entries;
}
