// google_login and alipay_login: the browser sign-in bridge with the desktop's browser.
#include "lib/secrets/secrets_commands.hpp"
#include "lib/secrets/signin_bridge.hpp"
#include "platform/desktop.hpp"

namespace corvane::secrets {
namespace {

SignInOptions desktop_options() {
    SignInOptions options;
    // The result is dropped on purpose: a browser that fails to open does not end the sign-in
    // here, and the outcome comes from run_browser_sign_in alone.
    options.launch_browser = [](const std::string& address) { (void)platform::open_with_default_handler(address); };
    return options;
}

Result<Json> sign_in(const SignInProvider& provider, const std::string& api_base) {
    auto ticket = run_browser_sign_in(provider, api_base, desktop_options());
    // The error is moved out and rewrapped because the ticket's Result and the returned
    // Result<Json> are different types.
    if (!ticket) return std::move(ticket).take_error();
    return Json(std::move(*ticket));
}

}  // namespace

Result<Json> google_login(HostContext&, const std::string& api_base) {
    return sign_in({"google", "Google", "Google 授权未完成，请重试。"}, api_base);
}

Result<Json> alipay_login(HostContext& ctx, const std::string& api_base) {
    // The text is built on each call because it names the service origin. The path appended starts
    // with a slash, so the origin should end without one.
    std::string timeout = "支付宝授权未完成。若浏览器提示 E004，请在支付宝开放平台把「授权回调地址」\n"
                          "                 设为 " +
                          ctx.service_origin + "/api/auth/alipay/callback 后再试。";
    return sign_in({"alipay", "支付宝", std::move(timeout)}, api_base);
}

}  // namespace corvane::secrets
