#pragma once
// The browser sign-in bridge: a one-off loopback listener that the service sends the browser back
// to with a one-time ticket (or an error) once the provider's authorisation is over.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace corvane::signin {

struct SignInProvider {
    std::string id;               ///< path segment of the start address: "google", "alipay"
    std::string label;            ///< shown on the pages: "Google", "支付宝"
    std::string timeout_message;  ///< the failure when nobody calls back in time
};

/// Opens the start address for the user; a launch that fails is not an error (the wait goes on).
using BrowserLauncher = std::function<void(const std::string& start_address)>;

struct SignInOptions {
    BrowserLauncher launch_browser;
    /// Counted from the launch of the browser.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
};

SignInProvider google_provider();
/// The Alipay time-out text names the callback address to register under `service_origin`.
SignInProvider alipay_provider(std::string_view service_origin);

/// The one path the service sends the browser back to: http://127.0.0.1:<port>/callback.
inline constexpr std::string_view kCallbackPath = "/callback";

/// `api_base` without trailing "/" + "/api/auth/" + provider + "/start?port=" + port + "&state=" + state.
std::string sign_in_start_address(std::string_view api_base, std::string_view provider_id, unsigned port,
                                  std::string_view state);

/// Listens on 127.0.0.1, launches the browser at the start address with a fresh random state and
/// waits for the callback on kCallbackPath carrying that state: the ticket on success, the
/// service's error text or the time-out message on failure. A callback with another state (a
/// page trying to sign the app into its own account) gets the failure page, and the wait goes on.
Result<std::string> run_browser_sign_in(const SignInProvider& provider, std::string_view api_base,
                                        const SignInOptions& options);

}  // namespace corvane::signin
