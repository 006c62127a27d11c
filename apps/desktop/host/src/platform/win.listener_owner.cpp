// The system's TCP tables name the owning process of every listening socket.
#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

#include "platform/listener_owner.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

// Owners of the listeners on `port` in the table of one address family; ERROR_NO_DATA counts as
// none (no IPv6, for one).
template <typename Table>
Result<void> add_owners(ULONG family, std::uint16_t port, std::vector<DWORD>& owners) {
    std::vector<char> buffer;
    DWORD size = 0;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    while (status == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        status = ::GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, family,
                                       TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (status == ERROR_NO_DATA || status == ERROR_NOT_SUPPORTED) return {};
    if (status != NO_ERROR) return fail(describe_os_error(static_cast<int>(status)));
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port)
            owners.push_back(table->table[i].dwOwningPid);
    }
    return {};
}

}  // namespace

Result<ListenerOwner> loopback_listener_owner(std::uint16_t port, int pid) {
    std::vector<DWORD> owners;
    CORVANE_TRY_VOID(add_owners<MIB_TCPTABLE_OWNER_PID>(AF_INET, port, owners));
    CORVANE_TRY_VOID(add_owners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, port, owners));
    if (owners.empty()) return ListenerOwner::None;
    for (DWORD owner : owners) {
        if (owner != static_cast<DWORD>(pid)) return ListenerOwner::Other;
    }
    return ListenerOwner::Process;
}

}  // namespace corvane::platform
