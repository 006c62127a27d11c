/*
 * Runs one browser sign-in from start to finish on the calling thread, which blocks until a
 * ticket, an error or the deadline. A random state ties the callback to this attempt: it goes out
 * in the start address and must come back unchanged. Connections are handled one at a time, and
 * requests that do not settle the matter get a page while the loop goes on. The listener lives as
 * long as the call.
 */
#include "lib/signin/signin_bridge.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lib/core/hex.hpp"
#include "lib/signin/callback_request.hpp"
#include "lib/signin/signin_pages.hpp"
#include "platform/loopback_listener.hpp"
#include "platform/secure_random.hpp"

namespace corvane::signin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper bound for one wait in accept_within, after which the loop looks at the deadline again.
constexpr milliseconds kPollInterval{120};
constexpr milliseconds kReceiveTimeout{5000};
constexpr std::size_t kMaxRequestBytes = 8192;
constexpr const char* kForeignCallback = "这个登录请求不是由 Corvane 发起的，已忽略。请回到 Corvane 重新登录。";

}  // namespace

SignInProvider google_provider() { return {"google", "Google", "Google 授权未完成，请重试。"}; }

SignInProvider alipay_provider(std::string_view service_origin) {
    std::string timeout =
        "支付宝授权未完成。若浏览器提示 E004，请在支付宝开放平台把「授权回调地址」\n"
        "                 设为 ";
    timeout += service_origin;
    timeout += "/api/auth/alipay/callback 后再试。";
    return {"alipay", "支付宝", std::move(timeout)};
}

std::string sign_in_start_address(std::string_view api_base, std::string_view provider_id, unsigned port,
                                  std::string_view state) {
    while (!api_base.empty() && api_base.back() == '/') api_base.remove_suffix(1);
    std::string address(api_base);
    address += "/api/auth/";
    address += provider_id;
    address += "/start?port=";
    address += std::to_string(port);
    address += "&state=";
    address += state;
    return address;
}

Result<std::string> run_browser_sign_in(const SignInProvider& provider, std::string_view api_base,
                                        const SignInOptions& options) {
    // 16 random bytes become 32 hex digits, which need no escaping in the query. If the random
    // source fails, the sign-in ends before a port is opened.
    std::array<std::uint8_t, 16> state_bytes{};
    CORVANE_TRY_VOID(platform::fill_secure_random(state_bytes));
    const std::string state = to_hex(state_bytes);
    // Must be open before the browser starts: the address needs its port, and the callback may
    // come at once.
    CORVANE_TRY(auto listener, platform::open_loopback_listener());
    std::string start = sign_in_start_address(api_base, provider.id, listener->port(), state);
    if (options.launch_browser) options.launch_browser(start);

    // Set after the launch, so time spent in the launcher does not count. The steady clock keeps
    // it unaffected by changes to the system time.
    const auto deadline = Clock::now() + options.deadline;
    while (true) {
        const auto now = Clock::now();
        if (now >= deadline) return fail(provider.timeout_message);
        // Wakes at once for a connection, otherwise after one poll interval (or at the deadline).
        auto wait = std::min(kPollInterval, std::chrono::ceil<milliseconds>(deadline - now));
        CORVANE_TRY(auto connection, listener->accept_within(wait));
        // No connection within the wait is normal; an accept error has already left the function.
        if (!connection) continue;

        std::string request = connection->receive_once(kMaxRequestBytes, kReceiveTimeout);
        // Browsers also ask for things like /favicon.ico; such requests must not end the wait.
        if (request_path(request) != kCallbackPath) {
            connection->send_all(kNotFoundResponse);
            continue;
        }
        std::string query = request_query(request);
        // Checked before ticket and error, so a request without the right state can neither
        // complete nor abort the sign-in. A missing state is nullopt and compares unequal.
        if (query_value(query, "state") != state) {
            connection->send_all(failure_response(provider.label, kForeignCallback));
            continue;
        }
        if (auto ticket = query_value(query, "ticket")) {
            connection->send_all(success_response(provider.label));
            return std::move(*ticket);
        }
        if (auto error = query_value(query, "error")) {
            // The browser is answered before the text is moved into the failure; the other order
            // would show an emptied message.
            connection->send_all(failure_response(provider.label, *error));
            return fail(std::move(*error));
        }
        // The state matched but there was neither ticket nor error, so the wait goes on.
        connection->send_all(kNotFoundResponse);
    }
}

}  // namespace corvane::signin
