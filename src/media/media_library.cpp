// TMediaLibrary: per-thread MediaInfo instances and the operations on them.
#include "media/media_library.h"

#include <atomic>
#include <cstdint>

#include "config/numbers.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"

namespace corvina::media {

namespace {

std::atomic<uint64_t> OpenCounter{0};

void* AsInstance(uintptr_t handle) { return reinterpret_cast<void*>(handle); }

// MediaInfo_New answers -1 (all bits set) when it fails; a null handle is no instance either.
bool IsInstance(void* handle) {
  return handle != nullptr && reinterpret_cast<uintptr_t>(handle) != UINTPTR_MAX;
}

// The thread identifier costs a system call on Linux; a thread asks for it on every value it reads.
uint32_t CallingThread() {
  thread_local const uint32_t id = platform::CurrentThreadId();
  return id;
}

size_t StreamNumber(intptr_t AStreamID) { return static_cast<size_t>(AStreamID); }

// Number of streams of the kind, as the text of "StreamCount" of stream 0 read as a whole number;
// 1 when that text is no number (a kind the file lacks answers "").
int32_t StreamCount(void* handle, TMIStreamKind kind) {
  if (MediaInfo_Get == nullptr) return 1;
  std::u16string count = FromMIText(MediaInfo_Get(handle, kind, 0, L"StreamCount", Info_Text, Info_Name));
  return config::ParseWholeNumber32(count).value_or(1);
}

}  // namespace

TMediaLibrary::TMediaLibrary(const std::u16string& ALibraryPath)
    : FLoaded(LoadMediaInfoLibrary(ALibraryPath)), FMultiSeparator(u"|") {
  if (FLoaded) CreateNewInstance(CallingThread());
}

std::unique_ptr<TMediaLibrary> TMediaLibrary::Create(const std::u16string& ALibraryPath) {
  return std::make_unique<TMediaLibrary>(ALibraryPath);
}

std::unique_ptr<TMediaLibrary> TMediaLibrary::CreateFill(const std::u16string& ALibraryPath) {
  auto library = Create(ALibraryPath);
  if (library->FLoaded) library->FillFieldList(library->GetThreadHandle());
  return library;
}

TMediaLibrary::~TMediaLibrary() {
  // A lister window makes a TMediaLibrary per file it shows; without this every window would
  // leave its instances, with the parsed file, behind for the life of the host.
  if (MediaInfo_Delete == nullptr) return;
  for (auto& entry : FHandles) MediaInfo_Delete(AsInstance(entry->Handle));
}

TMLHandle* TMediaLibrary::FindOrCreateLocked(uint32_t AThread) {
  for (auto& entry : FHandles)
    if (entry->Thread == AThread) return entry.get();
  if (MediaInfo_New == nullptr) return nullptr;
  void* handle = MediaInfo_New();
  if (!IsInstance(handle)) return nullptr;
  if (MediaInfo_Option != nullptr) {
    // A file named like a frame of a numbered series (img0001.png beside img0002.png ...) is
    // otherwise read together with every sibling as one image sequence: the columns would show
    // the folder's total size and a "video", and each request would open the whole folder.
    // The host asks about one file; a configured option of the same name still wins.
    MediaInfo_Option(handle, L"File_TestContinuousFileNames", L"0");
    for (const auto& [name, value] : FNewInstanceOptions)
      MediaInfo_Option(handle, ToMIText(name).c_str(), ToMIText(value).c_str());
  }
  auto entry = std::make_unique<TMLHandle>();
  entry->Thread = AThread;
  entry->Handle = reinterpret_cast<uintptr_t>(handle);
  FHandles.push_back(std::move(entry));
  return FHandles.back().get();
}

bool TMediaLibrary::CreateNewInstance(uint32_t AThread) {
  if (!FLoaded) return false;
  std::lock_guard<std::mutex> guard(FHandlesLock);
  return FindOrCreateLocked(AThread) != nullptr;
}

// One attempt to make a missing instance per call: a library that cannot make one answers every
// operation with nothing, and a later call may still succeed.
TMLHandle* TMediaLibrary::ThreadEntry() {
  if (!FLoaded) return nullptr;
  uint32_t thread = CallingThread();
  std::lock_guard<std::mutex> guard(FHandlesLock);
  return FindOrCreateLocked(thread);
}

uintptr_t TMediaLibrary::GetThreadHandle() {
  TMLHandle* entry = ThreadEntry();
  return entry != nullptr ? entry->Handle : 0;
}

std::u16string TMediaLibrary::GetThreadFileName() {
  TMLHandle* entry = ThreadEntry();
  return entry != nullptr ? entry->FileName : std::u16string();
}

void TMediaLibrary::SetThreadFileName(const std::u16string& AFileName) {
  if (TMLHandle* entry = ThreadEntry()) entry->FileName = AFileName;
}

bool TMediaLibrary::LoadFile(const std::u16string& AFileName) {
  TMLHandle* entry = ThreadEntry();
  if (entry == nullptr || MediaInfo_Open == nullptr) return false;
  try {
    MIText name = ToMIText(AFileName);
    size_t opened;
    {
      // The library turns the wide name into a narrow one through the C library's locale; a host
      // left in the "C" locale would make every non-ASCII name unopenable.
      platform::ScopedUtf8ThreadLocale utf8;
      opened = MediaInfo_Open(AsInstance(entry->Handle), name.c_str());
    }
    if (opened == 0) return false;
  } catch (...) {
    return false;
  }
  OpenCounter.fetch_add(1, std::memory_order_relaxed);
  return true;
}

std::u16string TMediaLibrary::GetValue(const std::u16string& MLFieldName, TMIStreamKind AContext,
                                       intptr_t AStreamID, TMIInfo AInfoKind, size_t AMaxLength, bool* ATruncated) {
  TMLHandle* entry = ThreadEntry();
  if (ATruncated != nullptr) *ATruncated = false;
  if (entry == nullptr || MediaInfo_Get == nullptr) return {};
  void* handle = AsInstance(entry->Handle);
  MIText name = ToMIText(MLFieldName);
  return ReadValue(handle, AContext, AStreamID, AMaxLength, ATruncated, [&](size_t stream, TMIInfo info) {
    return MediaInfo_Get(handle, AContext, stream, name.c_str(), info, Info_Name);
  }, AInfoKind);
}

std::u16string TMediaLibrary::GetValueI(int32_t MLFieldID, TMIStreamKind AContext, intptr_t AStreamID,
                                        TMIInfo AInfoKind, size_t AMaxLength, bool* ATruncated) {
  TMLHandle* entry = ThreadEntry();
  if (ATruncated != nullptr) *ATruncated = false;
  if (entry == nullptr || MediaInfo_GetI == nullptr) return {};
  void* handle = AsInstance(entry->Handle);
  auto index = static_cast<size_t>(static_cast<intptr_t>(MLFieldID));
  return ReadValue(handle, AContext, AStreamID, AMaxLength, ATruncated, [&](size_t stream, TMIInfo info) {
    return MediaInfo_GetI(handle, AContext, stream, index, info);
  }, AInfoKind);
}

template <class GetOne>
std::u16string TMediaLibrary::ReadValue(void* AHandle, TMIStreamKind AContext, intptr_t AStreamID, size_t AMaxLength,
                                        bool* ATruncated, GetOne AGetOne, TMIInfo AInfoKind) {
  bool cut = false;
  std::u16string result;
  if (AStreamID != -1) {
    result = FromMIText(AGetOne(StreamNumber(AStreamID), AInfoKind), AMaxLength, cut);
  } else {
    // Every stream of the kind, each read as Info_Text.
    const int32_t count = StreamCount(AHandle, AContext);
    for (int32_t i = 0; i < count && !cut; ++i) {
      result += FromMIText(AGetOne(static_cast<size_t>(i), Info_Text), AMaxLength - result.size(), cut);
      if (i == count - 1 || cut) continue;
      if (AMaxLength - result.size() < FMultiSeparator.size()) cut = true;
      else result += FMultiSeparator;
    }
  }
  if (ATruncated != nullptr) *ATruncated = cut;
  return result;
}

std::u16string TMediaLibrary::Inform() {
  TMLHandle* entry = ThreadEntry();
  if (entry == nullptr || MediaInfo_Inform == nullptr) return {};
  return FromMIText(MediaInfo_Inform(AsInstance(entry->Handle), 1));
}

std::u16string TMediaLibrary::Option(const std::u16string& AOption, const std::u16string& AValue) {
  TMLHandle* entry = ThreadEntry();
  if (entry == nullptr || MediaInfo_Option == nullptr) return {};
  MIText option = ToMIText(AOption);
  MIText value = ToMIText(AValue);
  return FromMIText(MediaInfo_Option(AsInstance(entry->Handle), option.c_str(), value.c_str()));
}

void TMediaLibrary::SetNewInstanceOptions(std::vector<std::pair<std::u16string, std::u16string>> AOptions) {
  std::lock_guard<std::mutex> guard(FHandlesLock);
  FNewInstanceOptions = std::move(AOptions);
}

size_t TMediaLibrary::CountGet(TMIStreamKind AContext, intptr_t AStreamID) {
  TMLHandle* entry = ThreadEntry();
  if (entry == nullptr || MediaInfo_Count_Get == nullptr) return 0;
  return MediaInfo_Count_Get(AsInstance(entry->Handle), AContext, StreamNumber(AStreamID));
}

bool TMediaLibrary::FillFieldList(uintptr_t Handle) {
  Fields.clear();
  if (!IsInstance(AsInstance(Handle)) || MediaInfo_Option == nullptr) return false;
  Fields = ParseFieldList(FromMIText(MediaInfo_Option(AsInstance(Handle), L"Info_Parameters_CSV", L"")));
  return !Fields.empty();
}

uint64_t TMediaLibrary::OpenCount() { return OpenCounter.load(std::memory_order_relaxed); }

}  // namespace corvina::media
