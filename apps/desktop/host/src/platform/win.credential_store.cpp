// The Windows Credential Manager: one generic credential per (service, account), persisted for
// this user on this machine. The system keeps credential blobs encrypted under the user's logon
// (DPAPI), so the secret is stored as it is, in UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <memory>

#include "platform/credential_store.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

// "service:account", with "%" and ":" of the service escaped, so no two pairs share a name.
std::wstring target_name(const std::string& service, const std::string& account) {
    std::string name;
    for (char c : service) {
        if (c == '%') {
            name += "%25";
        } else if (c == ':') {
            name += "%3A";
        } else {
            name += c;
        }
    }
    return widen(name + ":" + account);
}

struct CredentialFree {
    void operator()(CREDENTIALW* credential) const { ::CredFree(credential); }
};

}  // namespace

Result<std::optional<std::string>> read_credential(const std::string& service, const std::string& account) {
    CREDENTIALW* raw = nullptr;
    const std::wstring target = target_name(service, account);
    if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        if (::GetLastError() == ERROR_NOT_FOUND) return std::optional<std::string>();
        return fail(describe_last_error());
    }
    std::unique_ptr<CREDENTIALW, CredentialFree> credential(raw);
    const auto* bytes = reinterpret_cast<const char*>(credential->CredentialBlob);
    std::optional<std::string> secret(std::string(bytes, bytes + credential->CredentialBlobSize));
    ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    return secret;
}

Result<void> write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::wstring target = target_name(service, account);
    std::wstring user = widen(account);
    std::wstring comment = widen("Corvane: " + service);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.Comment = comment.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!::CredWriteW(&credential, 0)) return fail(describe_last_error());
    return {};
}

Result<void> delete_credential(const std::string& service, const std::string& account) {
    const std::wstring target = target_name(service, account);
    if (!::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) && ::GetLastError() != ERROR_NOT_FOUND)
        return fail(describe_last_error());
    return {};
}

}  // namespace corvane::platform
