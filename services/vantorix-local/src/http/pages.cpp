/*
 * Builds small self-contained HTML pages as strings, with no template files or scripts. Both
 * builders start from the same head and style block and add a single card. Text supplied by the
 * caller passes through html_escape on its way into the markup, in element content and in
 * attribute values alike, so callers hand over plain text; text escaped beforehand would show its
 * entities.
 */
#include "http/pages.hpp"

namespace vx {

namespace {

// Ends with the style block and leaves the html element open. HTML lets the head, body and closing
// tags be left out, so the builders can append the title and the card directly.
constexpr const char* kHead =
    "<!doctype html><html lang=zh-CN><meta charset=utf-8><meta name=viewport content=\"width=device-width\">"
    "<style>body{font-family:-apple-system,'Noto Sans CJK SC',sans-serif;display:grid;place-items:center;"
    "min-height:100vh;margin:0;background:#f6f7f9;color:#111}.card{background:#fff;border-radius:12px;"
    "box-shadow:0 2px 12px #0001;padding:28px 32px;width:320px}h1{font-size:19px;margin:0 0 8px}"
    "p{color:#555;font-size:13px}label{font-size:13px;display:block;margin:16px 0 6px}"
    "input[type=email]{width:100%;box-sizing:border-box;padding:8px;border:1px solid #ccd;border-radius:6px}"
    ".row{display:flex;gap:8px;margin-top:18px}button{flex:1;padding:9px;border-radius:6px;border:1px solid #ccd;"
    "background:#fff;cursor:pointer}button.primary{background:#111827;color:#fff;border-color:#111827}"
    ".error{color:#b91c1c}</style>";

}  // namespace

// Works in one pass over the input, so the ampersands it writes are not escaped again: "<a&b>"
// becomes "&lt;a&amp;b&gt;". Both quote characters are covered because results also go inside
// quoted attributes. Bytes of multi-byte UTF-8 characters match none of the cases and pass
// unchanged.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string approval_page(const ApprovalPage& page) {
    std::string out = kHead;
    out += "<title>" + html_escape(page.title) + "</title><div class=card><h1>" + html_escape(page.title) + "</h1>";
    out += "<p>" + html_escape(page.lead) + "</p>";
    if (!page.error.empty()) out += "<p class=error>" + html_escape(page.error) + "</p>";
    out += "<form method=post action=\"" + html_escape(page.action) + "\">";
    // Hidden pairs come back with the POST, which lets the receiving handler pick up the request
    // this page belongs to.
    for (const auto& [name, value] : page.hidden)
        out += "<input type=hidden name=\"" + html_escape(name) + "\" value=\"" + html_escape(value) + "\">";
    out +=
        "<label for=email>账号邮箱</label><input id=email type=email name=email autofocus "
        "placeholder=\"you@example.com\" "
        "value=\"" +
        html_escape(page.email) + "\">";
    // Both buttons submit the same form under the name "decision", and the browser sends only the
    // pressed one's value, so the handler sees either "refuse" or "approve". The labels can change
    // freely; those two values cannot.
    out += "<div class=row><button type=submit name=decision value=refuse>" + html_escape(page.refuse_label) +
           "</button><button class=primary type=submit name=decision value=approve>" + html_escape(page.approve_label) +
           "</button></div></form></div>";
    return out;
}

std::string message_page(std::string_view title, std::string_view message) {
    // The std::string around kHead is needed: two character pointers cannot be joined with +.
    return std::string(kHead) + "<title>" + html_escape(title) + "</title><div class=card><h1>" + html_escape(title) +
           "</h1><p>" + html_escape(message) + "</p></div>";
}

}  // namespace vx
