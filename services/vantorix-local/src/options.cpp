/*
 * Turns command-line arguments into an Options value in one pass from left to right. Defaults are
 * written first, an optional leading "user add EMAIL" selects that command, and the remaining
 * flags then overwrite single settings. The first argument that cannot be used ends the pass with
 * a message in `error`.
 */
#include "options.hpp"

#include <charconv>

namespace vx {

const char* usage_text() {
    return "usage: vantorix-local [--port N] [--host ADDR] [--data DIR] [--origin URL]\n"
           "                      [--browser-signin] [--no-alipay-login] [--no-google-login] [--fx RATE]\n"
           "                      [--log-requests FILE]\n"
           "       vantorix-local user add EMAIL [--data DIR]   (password read from standard input)\n";
}

// On failure `out` keeps whatever was set before the bad argument, so use it only when this
// returns true. A repeated flag takes its last value.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error) {
    out.service.data_dir = "vantorix-data";
    out.service.port = 8787;
    std::size_t i = 0;
    // Recognised only at the very start and with an address present; a bare "user add" falls
    // through to the loop and is reported as an unknown argument.
    if (args.size() >= 3 && args[0] == "user" && args[1] == "add") {
        out.command = Command::add_user;
        out.email = args[2];
        i = 3;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as a
        // flag. The value is taken as it stands, even when it starts with dashes.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (a == "-h" || a == "--help") {
            // Parsing goes on after this, so a bad argument later on still makes the call fail.
            out.command = Command::help;
        } else if (a == "--port") {
            if (!value(text)) return false;
            int port = -1;
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            // The pointer test rejects trailing text such as "80x", and `ec` catches empty text
            // and numbers too large for an int. Port 0 is accepted.
            if (ec != std::errc() || ptr != text.data() + text.size() || port < 0 || port > 65535) {
                error = "bad port " + text;
                return false;
            }
            out.service.port = port;
        } else if (a == "--host") {
            if (!value(out.service.host)) return false;
        } else if (a == "--data") {
            if (!value(text)) return false;
            out.service.data_dir = text;
        } else if (a == "--origin") {
            if (!value(out.service.public_origin)) return false;
        } else if (a == "--fx") {
            if (!value(text)) return false;
            try {
                out.service.fx = std::stod(text);
            } catch (...) {
                // std::stod throws both for text without a number and for one out of range; both
                // become an ordinary parse error.
                error = "bad rate " + text;
                return false;
            }
        } else if (a == "--log-requests") {
            if (!value(text)) return false;
            out.service.request_log = text;
        } else if (a == "--browser-signin") {
            out.service.browser_signin = true;
        } else if (a == "--no-alipay-login") {
            out.service.alipay_login = false;
        } else if (a == "--no-google-login") {
            out.service.google_login = false;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

}  // namespace vx
