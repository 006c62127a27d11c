/*
 * Runs one blocking transfer on a fresh curl handle and reduces the outcome to yes or no, throwing
 * the body away.
 */
#include "lib/net/http_probe.hpp"

#include <curl/curl.h>

#include <memory>

#include "lib/net/curl_global.hpp"

namespace corvane::net {
namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

bool http_answers(const std::string& url, const std::string& user_password, std::chrono::milliseconds timeout) {
    init_curl_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return false;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(easy.get(), CURLOPT_USERPWD, user_password.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // To curl a limit of 0 ms means no limit at all, so a caller that must not hang has to pass a
    // positive value.
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // With no callback set, curl would print the body to stdout. The callback must return the full
    // size, because a smaller count aborts the transfer.
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discard);
    long status = 0;
    if (curl_easy_perform(easy.get()) != CURLE_OK) return false;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status > 0;
}

}  // namespace corvane::net
