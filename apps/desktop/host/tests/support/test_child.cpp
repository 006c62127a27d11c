// The child the platform tests start, the same program on every platform, so one test source
// checks every platform's process layer. Usage: corvane-test-child <mode> [arguments].
//   args A B...        prints each argument followed by "|"
//   env NAME...        prints each variable's value, or "unset", followed by "|"
//   cwd                prints the working folder
//   flood N CODE       writes N lines to stdout and to stderr, interleaved; exits with CODE
//   sleep SECONDS      sleeps
//   parent FILE MODE   starts "sleep 60" (in a job that dies with this process when MODE is
//                      "die-with-host"), writes its pid into FILE, then sleeps
//   listen FILE        listens on loopback, writes the port into FILE, then sleeps
//   priority           prints its scheduling priority: the nice value, or on Windows the class
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/executable_path.hpp"
#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"

namespace {

void write_then_rename(const std::string& file, const std::string& text) {
    // Renamed into place, so the test never reads a half-written number.
    {
        std::ofstream out(file + ".part");
        out << text;
    }
    std::filesystem::rename(file + ".part", file);
}

void sleep_seconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane::platform;
    if (argc < 2) return 64;
    const std::string mode = argv[1];
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) std::printf("%s|", argv[i]);
    } else if (mode == "env") {
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            std::printf("%s|", value ? value : "unset");
        }
    } else if (mode == "cwd") {
        std::printf("%s", std::filesystem::current_path().string().c_str());
    } else if (mode == "flood" && argc == 4) {
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            std::fputs("oooooooooooooooooooooooooooooooo\n", stdout);
            std::fputs("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\n", stderr);
        }
        return std::atoi(argv[3]);
    } else if (mode == "sleep" && argc == 3) {
        sleep_seconds(std::atoi(argv[2]));
    } else if (mode == "parent" && argc == 4) {
        SpawnOptions options;
        options.argv = {(std::filesystem::path(executable_dir()) / std::filesystem::path(argv[0]).filename()).string(),
                        "sleep", "60"};
        options.die_with_host = std::string(argv[3]) == "die-with-host";
        auto child = spawn(options);
        if (!child) return 65;
        write_then_rename(argv[2], std::to_string((*child)->pid()));
        sleep_seconds(60);
    } else if (mode == "listen" && argc == 3) {
        auto listener = open_loopback_listener();
        if (!listener) return 65;
        write_then_rename(argv[2], std::to_string((*listener)->port()));
        sleep_seconds(60);
    } else if (mode == "priority") {
#ifdef _WIN32
        std::printf("%s", ::GetPriorityClass(::GetCurrentProcess()) == BELOW_NORMAL_PRIORITY_CLASS ? "below normal"
                                                                                                 : "other");
#else
        std::printf("%d", ::getpriority(PRIO_PROCESS, 0));
#endif
    } else {
        return 64;
    }
    return 0;
}
