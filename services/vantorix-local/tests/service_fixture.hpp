#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "http/service.hpp"

namespace vx::test {

/// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// The real service on a loopback port with its own data folder and a clock tests can move.
class RunningService {
public:
    /// `data_dir` empty: a fresh temporary folder.
    explicit RunningService(ServiceConfig config = {}, std::filesystem::path data_dir = {});
    ~RunningService();

    const std::string& origin() const { return service_->origin(); }
    ShiftedClock& clock() { return clock_; }
    ServiceContext& context() { return service_->context(); }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    httplib::Client client() const;

    /// Signs in `email` with an e-mail code read from the codes folder; returns the session token.
    std::string sign_in(const std::string& email);
    std::string gateway_key(const std::string& session);

private:
    TempDir dir_;
    std::filesystem::path data_dir_;
    ShiftedClock clock_;
    std::unique_ptr<Service> service_;
    std::thread thread_;
};

/// Parses a reply body, failing the test when it is not JSON.
nlohmann::json body_of(const httplib::Result& result);
httplib::Headers bearer(const std::string& token);
std::string read_file(const std::filesystem::path& file);

}  // namespace vx::test
