// Entry of the desktop app: builds the compiled configuration, the services and the command
// bridge, opens the window and runs the event loop. Without a window instead:
//   corvane --invoke NAME 'JSON'   runs one command (host or "shell:") and prints its reply
//   corvane --describe-commands    prints every command the page may call, with its arguments, as JSON
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/headless.hpp"
#include "lib/bridge/process_context.hpp"
#include "lib/core/app_identity.hpp"
#include "lib/core/environment.hpp"
#include "lib/core/host_context.hpp"
#include "lib/engine/engine_commands.hpp"
#include "lib/engine/engine_keeper.hpp"
#include "lib/engine/engine_paths.hpp"
#include "lib/window/access_policy.hpp"
#include "lib/window/assets.hpp"
#include "lib/window/page_bridge.hpp"
#include "lib/window/window_commands.hpp"
#include "platform/desktop.hpp"
#include "platform/memory_tuning.hpp"
#include "platform/process.hpp"
#include "platform/software_drawing.hpp"
#include "platform/window.hpp"

namespace {

using namespace corvane;

#ifdef CORVANE_DEV_SERVER
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

}  // namespace

int main(int argc, char** argv) {
    const bool invoke = argc >= 2 && std::strcmp(argv[1], "--invoke") == 0;
    const bool describe = argc >= 2 && std::strcmp(argv[1], "--describe-commands") == 0;
    if (invoke || describe) {
        net::HttpClient http(bridge::configured_service_origin());
        window::WindowCommands window_commands(http);
        if (describe) {
            bridge::print_command_description(std::cout, window_commands.table());
            return 0;
        }
        return bridge::run_headless(argc - 2, argv + 2, std::cout, std::cerr, window_commands.table());
    }

    const bool report_first_paint = environment_switch("CORVANE_REPORT_FIRST_PAINT");
    if (report_first_paint) platform::report_stage("main");
    // Before any thread starts: this sets environment variables.
    for (auto& variable : platform::draw_on_cpu_without_gpu()) platform::keep_from_children(std::move(variable));
    platform::tune_memory_allocator();
    AgentState agent;
    HostContext ctx = bridge::make_host_context(agent);
    engine::remove_leftover_gateway_keys(ctx.folders);
    net::HttpClient http(ctx.service_origin);
    window::WindowCommands window_commands(http);
    // The keeper's events reach the page on the UI thread, once the window exists.
    platform::WindowShell* window = nullptr;
    engine::EngineKeeper keeper(
        ctx, engine::packaged_engine_candidates(ctx), [&window](const std::string& event, const Json& detail) {
            std::string text =
                Json{{"event", event}, {"detail", detail}}.dump(-1, ' ', false, Json::error_handler_t::replace);
            platform::post_to_ui([&window, text] {
                if (window) window->post_event(text);
            });
        });
    ctx.keeper = &keeper;
    bridge::Dispatcher commands(ctx, platform::post_to_ui, window_commands.table());
    window::PageBridge page(commands);

    // Only a development build lets the development server's page reach the bridge and the engine.
    if (kDevelopmentBuild) ctx.page_origins.emplace_back(kDevServerOrigin);
    window::AccessPolicy policy(ctx.page_origins);

    platform::AppOptions options;
    options.application_id = kIdentifier;
    options.application_name = kProductName;
    options.application_version = kVersion;
    options.title = kWindowTitle;
    options.width = kWindowWidth;
    options.height = kWindowHeight;
    options.min_width = kWindowMinWidth;
    options.min_height = kWindowMinHeight;
    options.asset_scheme = kAppScheme;
    options.start_url = std::string(kDevelopmentBuild ? kDevServerOrigin : kAppOrigin) + "/";
    Json host = {{"serviceOrigin", ctx.service_origin},
                 {"os", "linux"},
                 {"painting", platform::page_painted_on_cpu() ? "cpu" : "gpu"}};
    options.announcement_script = "window.__CORVANE_HOST__ = Object.freeze(" + host.dump() + ");";
    options.data_dir = ctx.folders.app_data + "/webview/data";
    options.cache_dir = ctx.folders.app_data + "/webview/cache";
    // WebKitWebDriver starts the browser with this set; automation is allowed only then.
    options.automation = environment_variable("WEBKIT_INSPECTOR_SERVER").has_value();
    options.report_first_paint = report_first_paint;

    platform::AppHooks hooks;
    hooks.serve_asset = [](const std::string& path) -> Result<platform::AssetResponse> {
        CORVANE_TRY(auto asset, window::serve_asset(window::embedded_assets(), path));
        return platform::AssetResponse{std::move(asset.mime_type), std::move(asset.bytes), std::move(asset.headers)};
    };
    hooks.bridge_allowed = [&](const std::string& url) { return policy.bridge_allowed(url); };
    hooks.decide_navigation = [&](const std::string& url, bool gesture) {
        return policy.decide_navigation(url, gesture);
    };
    hooks.open_externally = [](const std::string& url) { (void)platform::open_with_default_handler(url); };
    hooks.on_call = [&](const std::string& text, std::function<void(std::string)> reply) {
        page.handle(text, std::move(reply));
    };
    hooks.on_window = [&](platform::WindowShell& shown) {
        window = &shown;
        window_commands.attach_window(&shown);
    };
    hooks.on_exit = [&] {
        window = nullptr;
        window_commands.attach_window(nullptr);
        keeper.shutdown();
        engine::terminate_engine_at_exit(agent);
    };

    auto result = platform::run_app(options, hooks);
    if (!result) {
        std::cerr << "error while building " << kProductName << ": " << result.error() << std::endl;
        return 1;
    }
    return 0;
}
