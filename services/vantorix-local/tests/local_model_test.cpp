#include <gtest/gtest.h>

#include "local_model.hpp"

namespace vx {
namespace {

using nlohmann::json;

json request_with(const std::string& prompt, json tools = json::array(), const std::string& effort = "") {
  json r = {{"model", "m"}, {"messages", json::array({{{"role", "system"}, {"content", "sys"}}, {{"role", "user"}, {"content", prompt}}})}};
  if (!tools.empty()) r["tools"] = tools;
  if (!effort.empty()) r["reasoning_effort"] = effort;
  return r;
}

json tools(std::initializer_list<const char*> names) {
  json list = json::array();
  for (const char* n : names) list.push_back({{"type", "function"}, {"function", {{"name", n}, {"parameters", json::object()}}}});
  return list;
}

}  // namespace
}  // namespace vx
