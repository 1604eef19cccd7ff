// tarvel-resource-report FILE...
//
// What Windows shows of a program or a shortcut, read back through the calls Explorer
// uses, one "name: value" line each, for scripts/windows-test to compare:
//   a program (.exe): "icon group N: 16 24 ... 256" for each icon group (sizes in
//   pixels), "fixed version: a.b.c.d", and each string of its version block
//   ("ProductName: ...");
//   a shortcut (.lnk): "target: PATH" and "icon: PATH,INDEX" (an empty PATH: the target's
//   own first icon).
// Exit status 1 when a file cannot be read at all.
#include <windows.h>
// (after windows.h)
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

void line(const std::string& name, const std::string& value) {
    std::printf("%s: %s\n", name.c_str(), value.c_str());
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
};
struct IconGroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

BOOL CALLBACK collectIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR groups) {
    reinterpret_cast<std::vector<LPWSTR>*>(groups)->push_back(name);
    return TRUE;
}

void reportIconGroups(HMODULE module) {
    std::vector<LPWSTR> groups;
    EnumResourceNamesW(module, RT_GROUP_ICON, collectIconGroup,
                       reinterpret_cast<LONG_PTR>(&groups));
    for (LPWSTR group : groups) {
        HRSRC found = FindResourceW(module, group, RT_GROUP_ICON);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const auto* header = static_cast<const IconGroupHeader*>(LockResource(loaded));
        if (!header) continue;
        const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
        std::string sizes;
        for (WORD i = 0; i < header->count; ++i) {
            const int width = entries[i].width == 0 ? 256 : entries[i].width;  // 0 means 256
            sizes += (sizes.empty() ? "" : " ") + std::to_string(width);
        }
        const std::string id = IS_INTRESOURCE(group)
                                   ? std::to_string(reinterpret_cast<ULONG_PTR>(group))
                                   : utf8(group);
        line("icon group " + id, sizes);
    }
}

void reportVersion(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        line("fixed version", std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                  std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                  std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                  std::to_string(LOWORD(fixed->dwFileVersionLS)));
    }
    // The strings of the block's first language, as Explorer shows them.
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation))
        return;
    wchar_t prefix[64];
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language,
             translation->codePage);
    for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"CompanyName",
                                L"FileDescription", L"OriginalFilename", L"LegalCopyright"}) {
        wchar_t* value = nullptr;
        if (VerQueryValueW(block.data(), (std::wstring(prefix) + name).c_str(),
                           reinterpret_cast<void**>(&value), &length) &&
            value)
            line(utf8(name), utf8(value));
    }
}

bool reportProgram(const std::wstring& file) {
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return false;
    reportIconGroups(module);
    FreeLibrary(module);
    reportVersion(file);
    return true;
}

bool reportShortcut(const std::wstring& file) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* persisted = nullptr;
    bool read =
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(file.c_str(), STGM_READ));
    if (read) {
        wchar_t path[MAX_PATH] = {};
        link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
        line("target", utf8(path));
        wchar_t icon[MAX_PATH] = {};
        int index = 0;
        link->GetIconLocation(icon, MAX_PATH, &index);
        line("icon", utf8(icon) + "," + std::to_string(index));
    }
    if (persisted) persisted->Release();
    link->Release();
    return read;
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           CompareStringOrdinal(text.c_str() + text.size() - end.size(), -1, end.c_str(), -1,
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvel-resource-report FILE...\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring file = argv[i];
        line("file", utf8(file));
        const bool read = endsWith(file, L".lnk") ? reportShortcut(file) : reportProgram(file);
        if (!read) {
            std::fprintf(stderr, "tarvel-resource-report: cannot read %s\n", utf8(file).c_str());
            status = 1;
        }
    }
    std::fflush(stdout);
    CoUninitialize();
    return status;
}
