#include "lib/bridge/process_context.hpp"

#include "lib/core/app_identity.hpp"
#include "lib/core/environment.hpp"
#include "platform/executable_path.hpp"
#include "platform/user_folders.hpp"

namespace corvane::bridge {

std::string configured_service_origin() {
    std::string origin = environment_text("CORVANE_SERVICE_ORIGIN");
    if (origin.empty()) origin = kDefaultServiceOrigin;
    while (origin.ends_with("/")) origin.pop_back();
    return origin;
}

HostContext make_host_context(AgentState& agent) {
    // Positional, so the values must follow HostContext's member order; `keeper` stays null.
    return HostContext{
        agent, platform::detect_user_folders(), configured_service_origin(), platform::executable_dir(), {kAppOrigin}};
}

}  // namespace corvane::bridge
