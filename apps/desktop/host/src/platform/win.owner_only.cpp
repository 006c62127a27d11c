#include "platform/win.owner_only.hpp"

// After windows.h, which it needs.
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/private_folder.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

// The current user's SID in its string form (S-1-5-21-…).
Result<std::wstring> current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return fail(describe_last_error());
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool got = size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    const DWORD code = ::GetLastError();
    ::CloseHandle(token);
    if (!got) return fail(describe_os_error(static_cast<int>(code)));
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return fail(describe_last_error());
    }
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

}  // namespace

Result<OwnerOnlyDescriptor> OwnerOnlyDescriptor::make(For what) {
    CORVANE_TRY(std::wstring sid, current_user_sid());
    // D:P = a protected DACL; OICI = inherited by files and folders created inside; FA = all access.
    const std::wstring sddl = L"D:P(A;" + std::wstring(what == For::Folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return fail(describe_last_error());
    }
    return OwnerOnlyDescriptor(descriptor);
}

OwnerOnlyDescriptor::~OwnerOnlyDescriptor() {
    if (descriptor_) ::LocalFree(descriptor_);
}

Result<void> make_folder_private(const std::string& folder) {
    CORVANE_TRY(auto owner_only, OwnerOnlyDescriptor::make(OwnerOnlyDescriptor::For::Folder));
    // The descriptor as it is, its protection from the parent's entries included. (Wine ignores a
    // DACL set through SetNamedSecurityInfoW on a folder, and so the tests would not see it.)
    if (!::SetFileSecurityW(wide_path(folder).c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            owner_only.descriptor())) {
        return fail(describe_last_error());
    }
    return {};
}

}  // namespace corvane::platform
