#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

json create_key(httplib::Client& c, const std::string& session, const json& body, int expected_status = 200) {
    auto reply = c.Post("/api/tm/keys", bearer(session), body.dump(), "application/json");
    EXPECT_EQ(reply->status, expected_status) << reply->body;
    return body_of(reply);
}

std::string chat(httplib::Client& c, const std::string& key, const std::string& model, const std::string& prompt) {
    json req = {{"model", model}, {"messages", json::array({{{"role", "user"}, {"content", prompt}}})}};
    auto reply = c.Post("/v1/chat/completions", bearer(key), req.dump(), "application/json");
    EXPECT_EQ(reply->status, 200) << reply->body;
    return body_of(reply)["choices"][0]["message"].value("content", "");
}

TEST(ProviderKeys, CreatedKeysAreOnlyShownMasked) {
    RunningService svc;
    auto c = svc.client();
    const std::string session = svc.sign_in("k@x.io");
    const std::string secret = "sk-ant-api03-SECRETSECRETSECRET-tail";
    auto created = create_key(c, session, {{"key", secret}, {"provider", "auto"}, {"label", "团队"}, {"base_url", ""}});
    EXPECT_EQ(created["key"]["provider"], "anthropic");  // detected by its prefix
    EXPECT_EQ(created["key"]["masked"], "sk-ant••••tail");
    EXPECT_EQ(created["key"]["status"], "active");

    auto list = c.Get("/api/tm/keys", bearer(session));
    EXPECT_EQ(list->body.find("SECRET"), std::string::npos);
    ASSERT_EQ(body_of(list)["keys"].size(), 1u);
    EXPECT_EQ(body_of(list)["keys"][0]["provider_name"], "Anthropic");
    EXPECT_EQ(read_file(svc.data_dir() / "vantorix.db").find("SECRET"), std::string::npos);

    const std::string id = created["key"]["id"];
    auto models = body_of(c.Get("/api/tm/keys/" + id + "/models", bearer(session)));
    EXPECT_EQ(models["plan"], "");
    ASSERT_FALSE(models["models"].empty());
    EXPECT_EQ(models["models"][0]["id"], "claude-sonnet-4.6");

    // Another user sees none of it.
    const std::string other = svc.sign_in("other@x.io");
    EXPECT_TRUE(body_of(c.Get("/api/tm/keys", bearer(other)))["keys"].empty());
    EXPECT_EQ(c.Get("/api/tm/keys/" + id + "/models", bearer(other))->status, 404);

    struct Bad {
        json body;
        const char* error;
    };
    for (const auto& [body, error] :
         {Bad{{{"key", ""}}, "missing_key"}, Bad{{{"key", "zzz-unknown"}}, "unknown_provider"},
          Bad{{{"key", "k1"}, {"provider", "deepseek"}, {"base_url", "file:///etc/passwd"}}, "invalid_base_url"},
          Bad{{{"key", "k1"}, {"provider", "../x"}}, "invalid_provider"}})
        EXPECT_EQ(create_key(c, session, body, 400)["error"], error);
    EXPECT_EQ(body_of(c.Get("/api/tm/providers"))["providers"].size(), 13u);
}

TEST(ProviderKeys, VerifyForwardAndRevokeAgainstAnUpstreamService) {
    RunningService upstream;
    const std::string upstream_key = upstream.gateway_key(upstream.sign_in("up@x.io"));
    RunningService svc;
    auto c = svc.client();
    const std::string session = svc.sign_in("me@x.io");
    const std::string gateway = svc.gateway_key(session);

    auto bad = create_key(c, session,
                          {{"key", "sk-wrong"}, {"provider", "deepseek"}, {"base_url", upstream.origin() + "/v1/"}});
    auto refused = c.Post("/api/tm/keys/" + bad["key"]["id"].get<std::string>() + "/verify", bearer(session), "{}",
                          "application/json");
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(body_of(refused)["key"]["verify_state"], "invalid");
    EXPECT_NE(body_of(refused)["key"]["verify_detail"].get<std::string>().find("HTTP 401"), std::string::npos);
    c.Post("/api/tm/keys/" + bad["key"]["id"].get<std::string>() + "/revoke", bearer(session), "", "");

    auto good = create_key(c, session,
                           {{"key", upstream_key}, {"provider", "deepseek"}, {"base_url", upstream.origin() + "/v1"}});
    const std::string id = good["key"]["id"];
    auto verified = c.Post("/api/tm/keys/" + id + "/verify", bearer(session), "{}", "application/json");
    ASSERT_EQ(verified->status, 200) << verified->body;
    EXPECT_EQ(body_of(verified)["key"]["verify_state"], "valid");
    auto models = body_of(c.Get("/api/tm/keys/" + id + "/models", bearer(session)))["models"];
    EXPECT_GE(models.size(), 12u);  // what the upstream listed, not only DeepSeek's catalogue rows

    // A model the key serves goes upstream and is metered on both sides.
    const std::string text = chat(c, gateway, "gpt-5.2", "hello upstream");
    EXPECT_NE(text.find("hello upstream"), std::string::npos);
    auto up_client = upstream.client();
    auto up_summary =
        body_of(up_client.Get("/api/tm/usage/summary?hours=1", bearer(upstream.sign_in("up@x.io"))))["summary"];
    EXPECT_EQ(up_summary["requests"], 1);
    auto summary = body_of(c.Get("/api/tm/usage/summary?hours=1", bearer(session)))["summary"];
    ASSERT_EQ(summary["models"].size(), 1u);
    EXPECT_EQ(summary["models"][0]["provider"], "deepseek");
    EXPECT_EQ(summary["total_tokens"], up_summary["total_tokens"]);

    EXPECT_EQ(c.Post("/api/tm/keys/" + id + "/revoke", bearer(session), "", "")->status, 204);
    EXPECT_EQ(body_of(c.Get("/api/tm/keys", bearer(session)))["keys"][1]["status"], "revoked");
    EXPECT_EQ(c.Post("/api/tm/keys/" + id + "/verify", bearer(session), "{}", "application/json")->status, 409);
    chat(c, gateway, "gpt-5.2", "now local");
    EXPECT_EQ(body_of(up_client.Get("/api/tm/usage/summary?hours=1",
                                    bearer(upstream.sign_in("up@x.io"))))["summary"]["requests"],
              1);
}

TEST(ProviderKeys, UnreachableUpstreamFailsVerifyWithDetail) {
    RunningService svc;
    auto c = svc.client();
    const std::string session = svc.sign_in("me@x.io");
    auto key = create_key(c, session, {{"key", "sk-x"}, {"provider", "openai"}, {"base_url", "http://127.0.0.1:1/v1"}});
    auto reply = c.Post("/api/tm/keys/" + key["key"]["id"].get<std::string>() + "/verify", bearer(session), "{}",
                        "application/json");
    EXPECT_EQ(reply->status, 422);
    EXPECT_NE(body_of(reply)["message"].get<std::string>().find("无法连接"), std::string::npos);
}

}  // namespace
}  // namespace vx::test
