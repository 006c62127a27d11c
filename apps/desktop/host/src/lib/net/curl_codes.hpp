#pragma once
// libcurl's result codes by their names, the codes the HTTP client's failures carry: the page
// tells a refused connection from a time-out by them, never by libcurl's wording.
#include <curl/curl.h>

#include <string>

namespace corvane::net {

/// "CURLE_COULDNT_CONNECT" for CURLE_COULDNT_CONNECT; "CURLE_<number>" for one not named here.
std::string curl_code_name(CURLcode code);

}  // namespace corvane::net
