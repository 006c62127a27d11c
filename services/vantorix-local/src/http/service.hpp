#pragma once
#include <functional>
#include <memory>
#include <string>

#include "clock.hpp"
#include "http/context.hpp"

namespace vx {

class GuardedServer;

/// The whole service: storage plus the HTTP interface on one loopback port.
class Service {
public:
    using Announce = std::function<void(const std::string&)>;

    static std::unique_ptr<Service> create(ServiceConfig config, const Clock& clock, Announce announce,
                                           std::string* error);
    ~Service();

    /// Binds the port (0 picks one) and fixes the origin; false with `error` on failure.
    bool bind(std::string* error);
    /// Serves until `stop`.
    void run();
    void stop();

    const std::string& origin() const { return ctx_->origin; }
    int port() const { return port_; }
    ServiceContext& context() { return *ctx_; }

private:
    Service() = default;
    std::unique_ptr<ServiceContext> ctx_;
    std::unique_ptr<GuardedServer> server_;
    int port_ = 0;
};

}  // namespace vx
