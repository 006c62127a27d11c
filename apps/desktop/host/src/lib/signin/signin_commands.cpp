// google_login and alipay_login: the browser sign-in bridge with the desktop's browser.
#include "lib/signin/signin_commands.hpp"

#include <string_view>

#include "lib/core/web_address.hpp"
#include "lib/signin/signin_bridge.hpp"
#include "platform/desktop.hpp"

namespace corvane::signin {
namespace {

constexpr const char* kOtherService = "只能通过 Corvane 配置的服务地址登录";

SignInOptions desktop_options() {
    SignInOptions options;
    options.launch_browser = [](const std::string& address) { (void)platform::open_with_default_handler(address); };
    return options;
}

std::string_view without_trailing_slashes(std::string_view address) {
    while (address.ends_with('/')) address.remove_suffix(1);
    return address;
}

Result<Json> sign_in(const SignInProvider& provider, const std::string& api_base, const std::string& service_origin) {
    // The start page is opened by the system's opener, which would run any scheme it is given.
    if (!is_web_address(api_base)) return fail(kOnlyWebAddresses);
    // It also gets the callback's port and state: only the service itself may have them.
    if (without_trailing_slashes(api_base) != without_trailing_slashes(service_origin)) return fail(kOtherService);
    auto ticket = run_browser_sign_in(provider, api_base, desktop_options());
    if (!ticket) return std::move(ticket).take_error();
    return Json(std::move(*ticket));
}

}  // namespace

Result<Json> google_login(HostContext& ctx, const std::string& api_base) {
    return sign_in(google_provider(), api_base, ctx.service_origin);
}

Result<Json> alipay_login(HostContext& ctx, const std::string& api_base) {
    return sign_in(alipay_provider(ctx.service_origin), api_base, ctx.service_origin);
}

}  // namespace corvane::signin
