#pragma once
// libcurl's process-wide set-up, done once before the first handle of any of our clients.
#include <curl/curl.h>

#include <mutex>

namespace corvane::net {

inline void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace corvane::net
