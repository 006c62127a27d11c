#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

std::string html_escape(std::string_view text);

/// The small "which account?" page that stands in for a provider's consent screen or a phone.
struct ApprovalPage {
    std::string title;
    std::string lead;
    std::string action;  // form target (POST)
    std::vector<std::pair<std::string, std::string>> hidden;
    std::string email;
    std::string error;
    std::string approve_label = "授权登录";
    std::string refuse_label = "拒绝";
};

std::string approval_page(const ApprovalPage& page);
std::string message_page(std::string_view title, std::string_view message);

}  // namespace vx
