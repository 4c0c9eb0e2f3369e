// Reads an executable's application manifest as Windows does. Usage:
//   manifest_probe EXE   "manifest=N bytes" for the embedded RT_MANIFEST resource 1, then, from
//                        the activation context the loader would make of it,
//                        "activeCodePage=..." and one "assembly=NAME VERSION" per assembly
//                        (the program's own first)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Call it straight after the failing function, before another Windows call can replace the error
// code. It exits with 1, where wrong usage gives 2.
[[noreturn]] void Fail(const char* what) {
  std::printf("%s failed: error %lu\n", what, GetLastError());
  std::exit(1);
}

std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "";
  std::string result;
  for (; *text != 0; ++text) result += *text < 128 ? static_cast<char>(*text) : '?';
  return result;
}

void PrintResource(const char* exe) {
  // Mapped as data, the executable runs no code and loads none of its imports.
  const HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) Fail("LoadLibraryEx");
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (resource == nullptr || LoadResource(module, resource) == nullptr) Fail("FindResource");
  std::printf("manifest=%lu bytes\n", SizeofResource(module, resource));
  FreeLibrary(module);
}

// A QueryActCtxW answer: a record followed by the strings it points to.
template <class Record>
const Record& Query(HANDLE context, DWORD* index, ACTIVATION_CONTEXT_INFO_CLASS what) {
  // One buffer per Record type: the returned reference holds only until the next call for the same
  // type.
  static std::vector<char> buffer;
  SIZE_T size = 0;
  // Expected to fail for want of a buffer; it is made only to learn the size.
  QueryActCtxW(0, context, index, what, nullptr, 0, &size);
  buffer.assign(std::max<SIZE_T>(size, sizeof(Record)), 0);
  if (!QueryActCtxW(0, context, index, what, buffer.data(), buffer.size(), nullptr)) {
    Fail("QueryActCtx");
  }
  return *reinterpret_cast<const Record*>(buffer.data());
}

void PrintContext(const char* exe) {
  ACTCTXA request{};
  request.cbSize = sizeof request;
  // Without this flag lpResourceName would be ignored.
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = exe;
  request.lpResourceName = MAKEINTRESOURCEA(1);
  const HANDLE context = CreateActCtxA(&request);
  if (context == INVALID_HANDLE_VALUE) Fail("CreateActCtx");
  wchar_t value[64] = {};
  // A failure here is not fatal: the activeCodePage line is just left out.
  if (QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2019/WindowsSettings",
                           L"activeCodePage", value, 64, nullptr)) {
    std::printf("activeCodePage=%s\n", Narrow(value).c_str());
  }
  // The count is copied out at once, so no reference into the buffer is kept.
  const DWORD assemblies = Query<ACTIVATION_CONTEXT_DETAILED_INFORMATION>(
                               context, nullptr, ActivationContextDetailedInformation)
                               .ulAssemblyCount;
  // Assemblies are numbered from 1, hence the inclusive bound.
  for (DWORD index = 1; index <= assemblies; ++index) {
    const auto& assembly = Query<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION>(
        context, &index, AssemblyDetailedInformationInActivationContext);
    // The encoded identity: NAME,processorArchitecture="...",...,version="..."
    const std::string identity = Narrow(assembly.lpAssemblyEncodedAssemblyIdentity);
    const size_t at = identity.find("version=\"");
    const size_t from = at + 9;
    const std::string version =
        at == std::string::npos ? "?" : identity.substr(from, identity.find('"', from) - from);
    std::printf("assembly=%s %s\n", identity.substr(0, identity.find(',')).c_str(),
                version.c_str());
  }
  ReleaseActCtx(context);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_probe EXE\n");
    return 2;
  }
  // Exits if the manifest resource is not found, so the context is built only after it has been.
  PrintResource(argv[1]);
  PrintContext(argv[1]);
  return 0;
}
