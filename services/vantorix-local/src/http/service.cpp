/*
 * Builds the HTTP service in order: crypto, data directory, master key, database, shared context,
 * then a server whose routes hold references to that context. A failure in one of the first four
 * steps returns null and fills the caller's error text if one was given. The caller then uses bind
 * to take a port and fix the public origin, run to serve, and stop or destruction to end.
 */
#include "http/service.hpp"

#include <httplib.h>

#include <filesystem>

#include "http/connections.hpp"
#include "http/cors.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"

namespace vx {

namespace {

// Every open connection holds a worker (a stream for its whole length); past this many, new
// connections wait for one.
constexpr std::size_t kMaxWorkers = 256;

}  // namespace

std::unique_ptr<Service> Service::create(ServiceConfig config, const Clock& clock, Announce announce,
                                         std::string* error) {
    // Comes before the key file and database are opened, so no later step runs on an uninitialised
    // libsodium.
    if (!crypto_init()) {
        if (error) *error = "libsodium failed to initialise";
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(config.data_dir, ec);
    if (ec) {
        if (error) *error = "cannot create " + config.data_dir.string() + ": " + ec.message();
        return nullptr;
    }
    auto box = SecretBox::open_or_create(config.data_dir / "master.key", error);
    if (!box) return nullptr;
    auto db = Database::open(config.data_dir / "vantorix.db", error);
    if (!db) return nullptr;

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Service> service(new Service());
    // config is moved from here, so later code must read settings through ctx_->config.
    service->ctx_ =
        std::make_unique<ServiceContext>(std::move(config), clock, std::move(*box), std::move(db), std::move(announce));
    service->server_ = std::make_unique<GuardedServer>(service->ctx_->config.limits);
    auto& server = *service->server_;
    // httplib takes ownership of the returned pool, hence the bare new.
    server.new_task_queue = [] { return new ElasticPool(kMaxWorkers); };
    // Bodies of unstated length stop here; refuse_oversized_body checks stated ones per endpoint.
    server.set_payload_max_length(kMaxModelCallBody);
    // The engine reuses its connections for every model step.
    server.set_keep_alive_max_count(1000);
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        send_error(res, 500, "internal_error", "服务内部错误：" + what);
    });
    install_cors(server, [](const httplib::Request& req, httplib::Response& res) {
        return refuse_oversized_body(req, res) ? httplib::Server::HandlerResponse::Handled
                                               : httplib::Server::HandlerResponse::Unhandled;
    });
    // Handlers keep this reference. The context lives on the heap and ctx_ is declared before
    // server_, so it is destroyed after the server.
    auto& ctx = *service->ctx_;
    register_auth_routes(server, ctx);
    // Left out entirely unless asked for: the routes answer 404.
    if (ctx.config.browser_signin) register_browser_signin_routes(server, ctx);
    register_account_routes(server, ctx);
    register_key_routes(server, ctx);
    register_usage_routes(server, ctx);
    register_app_routes(server, ctx);
    register_gateway_routes(server, ctx);
    // The address is asked for on each request because bind sets the origin only after this
    // handler is registered.
    server.Get("/", [&ctx](const httplib::Request&, httplib::Response& res) {
        send_json(res, 200, {{"service", "vantorix-local"}, {"gateway", ctx.gateway_base()}});
    });
    return service;
}

Service::~Service() { stop(); }

bool Service::bind(std::string* error) {
    const auto& cfg = ctx_->config;
    // Port 0 lets the system choose. Either way a failed bind leaves -1 in port_, which the check
    // below catches.
    port_ = cfg.port == 0 ? server_->bind_to_any_port(cfg.host)
                          : (server_->bind_to_port(cfg.host, cfg.port) ? cfg.port : -1);
    if (port_ <= 0) {
        if (error) *error = "cannot listen on " + cfg.host + ":" + std::to_string(cfg.port);
        return false;
    }
    server_->widen_backlog();
    std::string host = cfg.host.find(':') != std::string::npos ? "[" + cfg.host + "]" : cfg.host;
    // Uses port_, not cfg.port, which may still be 0. Trailing slashes are then dropped so that
    // paths can be appended.
    ctx_->origin = cfg.public_origin.empty() ? "http://" + host + ":" + std::to_string(port_) : cfg.public_origin;
    while (!ctx_->origin.empty() && ctx_->origin.back() == '/') ctx_->origin.pop_back();
    return true;
}

// Blocks the calling thread, and needs a successful bind first.
void Service::run() { server_->listen_after_bind(); }

// The check covers a Service destroyed before create gave it a server.
void Service::stop() {
    if (server_) server_->stop();
}

}  // namespace vx
