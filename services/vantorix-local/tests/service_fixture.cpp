/*
 * Starts the real service on a background thread for a test and offers the steps most tests need
 * first, signing in and fetching a gateway key. The constructor binds before it starts the thread,
 * so the origin is known once it returns, and the destructor stops the service before joining.
 * Sign-in goes through the public API and reads the mailed code from the data folder.
 */
#include "service_fixture.hpp"

#include <fstream>
#include <iterator>
#include <random>

namespace vx::test {

// Two random numbers in the name keep test processes running side by side out of each other's
// folders.
TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("vx-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(path_, ec);
}

RunningService::RunningService(ServiceConfig config, std::filesystem::path data_dir)
    : data_dir_(data_dir.empty() ? dir_.path() / "data" : std::move(data_dir)) {
    // These three settings override whatever the caller passed in `config`; port 0 lets the system
    // choose a free one.
    config.data_dir = data_dir_;
    config.host = "127.0.0.1";
    config.port = 0;
    std::string error;
    service_ = Service::create(
        config, clock_, [](const std::string&) {}, &error);
    // Throwing here happens before the thread exists, so there is nothing to join.
    if (!service_ || !service_->bind(&error)) throw std::runtime_error("service did not start: " + error);
    thread_ = std::thread([this] { service_->run(); });
    // listen_after_bind accepts connections queued before it runs, so no wait is needed.
}

RunningService::~RunningService() {
    // stop() has to come first, because join() waits for run() to return.
    service_->stop();
    if (thread_.joinable()) thread_.join();
}

httplib::Client RunningService::client() const {
    httplib::Client c(origin());
    c.set_read_timeout(30, 0);
    return c;
}

std::string RunningService::sign_in(const std::string& email) {
    auto c = client();
    const std::string request = nlohmann::json{{"email", email}, {"purpose", "login"}}.dump();
    auto sent = c.Post("/api/auth/send-code", request, "application/json");
    if (sent && sent->status == 429) {
        // Signing the same address in again soon: wait out the resend interval on the test clock.
        const std::string wait = sent->get_header_value("Retry-After");
        // Retry-After is in seconds and the clock in milliseconds; 60 seconds is used when the
        // header is absent. The shift applies to the whole service and is not undone.
        clock_.advance_ms((wait.empty() ? 60 : std::stoll(wait)) * 1000);
        sent = c.Post("/api/auth/send-code", request, "application/json");
    }
    if (!sent) {
        ADD_FAILURE() << "send-code: " << httplib::to_string(sent.error());
        return {};
    }
    EXPECT_EQ(sent->status, 200);
    // Only the first six characters of the file are the code, so anything after them is cut off
    // below.
    const std::string code = read_file(data_dir() / "codes" / email);
    auto reply = c.Post("/api/auth/login-code", nlohmann::json{{"email", email}, {"code", code.substr(0, 6)}}.dump(),
                        "application/json");
    return body_of(reply).value("session", "");
}

std::string RunningService::gateway_key(const std::string& session) {
    auto c = client();
    return body_of(c.Get("/api/tm/token", bearer(session))).value("token", "");
}

nlohmann::json body_of(const httplib::Result& result) {
    if (!result) {
        ADD_FAILURE() << "no reply: " << httplib::to_string(result.error());
        return nlohmann::json::object();
    }
    // Parsing without exceptions lets a bad body be reported as a test failure with its text, and
    // the empty object returned then keeps the caller running.
    auto body = nlohmann::json::parse(result->body, nullptr, false);
    if (body.is_discarded()) {
        ADD_FAILURE() << "not JSON: " << result->body;
        return nlohmann::json::object();
    }
    return body;
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vx::test
