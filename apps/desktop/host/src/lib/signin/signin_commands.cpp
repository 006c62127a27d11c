// google_login and alipay_login: the browser sign-in bridge with the desktop's browser.
#include "lib/signin/signin_commands.hpp"

#include "lib/core/web_address.hpp"
#include "lib/signin/signin_bridge.hpp"
#include "platform/desktop.hpp"

namespace corvane::signin {
namespace {

SignInOptions desktop_options() {
    SignInOptions options;
    options.launch_browser = [](const std::string& address) { (void)platform::open_with_default_handler(address); };
    return options;
}

Result<Json> sign_in(const SignInProvider& provider, const std::string& api_base) {
    // The start page is opened by the system's opener, which would run any scheme it is given.
    if (!is_web_address(api_base)) return fail(kOnlyWebAddresses);
    auto ticket = run_browser_sign_in(provider, api_base, desktop_options());
    if (!ticket) return std::move(ticket).take_error();
    return Json(std::move(*ticket));
}

}  // namespace

Result<Json> google_login(HostContext&, const std::string& api_base) { return sign_in(google_provider(), api_base); }

Result<Json> alipay_login(HostContext& ctx, const std::string& api_base) {
    return sign_in(alipay_provider(ctx.service_origin), api_base);
}

}  // namespace corvane::signin
