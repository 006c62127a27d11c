#pragma once
// Whether a file or folder is the user's alone, checked the way each platform says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

namespace corvane::testing {

#ifdef _WIN32
// Windows has no modes: the DACL must be protected (nothing inherited from the parent) and hold one
// entry, full access for the user this test runs as. Wine here keeps no DACL: it shows one rebuilt from
// the Unix mode, with SYSTEM added and no protection, so there only the entries are checked.
inline ::testing::AssertionResult only_the_user_may_open(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring wide = std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
    if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS) {
        return ::testing::AssertionFailure() << "no security information for " << path;
    }
    wchar_t* sddl = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &sddl, nullptr);
    const std::wstring dacl_text = sddl ? sddl : L"";
    if (sddl) ::LocalFree(sddl);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);

    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    alignas(TOKEN_USER) unsigned char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    const bool known = ::GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    ::CloseHandle(token);
    PSID user_sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    alignas(SID) unsigned char system[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size);

    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    bool users_alone = known && dacl && (wine || ((control & SE_DACL_PROTECTED) && dacl->AceCount == 1));
    bool user_has_all = false;
    for (DWORD i = 0; users_alone && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* entry = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&entry))) users_alone = false;
        if (!users_alone || entry->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto sid = reinterpret_cast<PSID>(&entry->SidStart);
        if (::EqualSid(sid, user_sid)) {
            user_has_all = user_has_all || (entry->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        } else if (!(wine && ::EqualSid(sid, reinterpret_cast<PSID>(system)))) {
            users_alone = false;
        }
    }
    ::LocalFree(descriptor);
    if (users_alone && user_has_all) return ::testing::AssertionSuccess();
    // SDDL is ASCII.
    return ::testing::AssertionFailure() << path << " has the DACL " << std::string(dacl_text.begin(), dacl_text.end());
}
#else
// Mode 0700 for a folder, 0600 for a file.
inline ::testing::AssertionResult only_the_user_may_open(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return ::testing::AssertionFailure() << "no " << path;
    const mode_t expected = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if ((info.st_mode & 07777) == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " has the mode " << std::oct << (info.st_mode & 07777);
}
#endif

}  // namespace corvane::testing
