/*
 * Decides which browser origins may read replies and answers OPTIONS requests ahead of routing.
 * The origin check compares text exactly, and the hook echoes an accepted origin back before
 * handing other requests on.
 */
#include "http/cors.hpp"

#include <charconv>

namespace vx {

bool is_allowed_origin(std::string_view origin) {
    if (origin == "corvane://localhost" || origin == "http://corvane.localhost" || origin == "http://localhost:5173")
        return true;
    std::string_view rest;
    if (origin.starts_with("http://"))
        rest = origin.substr(7);
    else if (origin.starts_with("https://"))
        rest = origin.substr(8);
    else
        return false;
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!rest.starts_with(host)) continue;
        auto tail = rest.substr(host.size());
        if (tail.empty()) return true;
        if (tail.front() != ':' || tail.size() < 2 || tail.size() > 6) continue;
        unsigned port = 0;
        auto [ptr, ec] = std::from_chars(tail.data() + 1, tail.data() + tail.size(), port);
        if (ec == std::errc() && ptr == tail.data() + tail.size() && port > 0 && port < 65536) return true;
    }
    return false;
}

void install_cors(httplib::Server& server, httplib::Server::HandlerWithResponse then) {
    server.set_pre_routing_handler([then = std::move(then)](const httplib::Request& req, httplib::Response& res) {
        const auto origin = req.get_header_value("Origin");
        if (!origin.empty() && is_allowed_origin(origin)) {
            res.set_header("Access-Control-Allow-Origin", origin);
            // The reply differs by origin, so caches must not reuse it for another one.
            res.set_header("Vary", "Origin");
            if (req.method == "OPTIONS") {
                res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
                res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization, X-Corvane-App, Accept");
                res.set_header("Access-Control-Max-Age", "600");
            }
        }
        // Disallowed origins get 204 too, but without the CORS headers, so the browser blocks the
        // real request.
        if (req.method == "OPTIONS") {
            res.status = 204;
            return httplib::Server::HandlerResponse::Handled;
        }
        return then(req, res);
    });
}

}  // namespace vx
