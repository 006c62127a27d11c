/*
 * Builds the complete HTTP responses the browser shows after a sign-in callback, header and HTML
 * in one string. Success and failure share one template and differ in title and message. Text from
 * outside is escaped before it enters the template, which inserts its arguments as they are.
 */
#include "lib/signin/signin_pages.hpp"

namespace corvane::signin {
namespace {

// Both arguments are taken as HTML, and the title appears twice, in the tab and as the heading.
// The caller must escape whatever it does not control.
std::string page_response(std::string_view title, std::string_view message_html) {
    std::string page;
    page += "<!doctype html><meta charset=utf-8><title>";
    page += title;
    page +=
        "</title><style>body{font-family:-apple-system,sans-serif;display:grid;place-items:center;height:100vh;"
        "margin:0;color:#111}.card{text-align:center}h1{font-size:20px}p{color:#666;font-size:13px}</style>"
        "<div class=card><h1>";
    page += title;
    page += "</h1><p>";
    page += message_html;
    page += "</p></div>";

    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    // The page is finished first because the header needs its length in bytes; size() counts
    // bytes, so a Chinese character counts as three.
    response += std::to_string(page.size());
    response += "\r\nConnection: close\r\n\r\n";
    response += page;
    return response;
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the "&" of an inserted entity is not escaped again: "<b>"
    // becomes "&lt;b&gt;". Multi-byte UTF-8 passes through unchanged.
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string success_response(std::string_view provider_label) {
    return page_response(std::string(provider_label) + " 登录成功", "已授权，请回到 Corvane。");
}

std::string failure_response(std::string_view provider_label, std::string_view error_text) {
    // The error text can come straight from the callback's query, so it is escaped; the label is
    // inserted as given.
    return page_response(std::string(provider_label) + " 登录未完成", escape_html(error_text));
}

}  // namespace corvane::signin
