#include "catalogue.hpp"

#include <cctype>
#include <cmath>

namespace vx {

const std::vector<CatalogueModel>& catalogue_models() {
    static const std::vector<CatalogueModel> models = {
        {"deepseek-v4-pro", "DeepSeek V4 Pro", "DeepSeek", "128K", 0.55, 2.19, false},
        {"deepseek-v4.1-flash", "DeepSeek V4.1 Flash", "DeepSeek", "128K", 0.14, 0.28, false},
        {"qwen3.6-max", "Qwen 3.6 Max", "Qwen", "256K", 1.6, 6.4, true},
        {"qwen3.6-plus", "Qwen 3.6 Plus", "Qwen", "128K", 0.4, 1.2, false},
        {"claude-sonnet-4.6", "Claude Sonnet 4.6", "Anthropic", "200K", 3.0, 15.0, true},
        {"claude-opus-4.6", "Claude Opus 4.6", "Anthropic", "200K", 15.0, 75.0, true},
        {"gpt-5.2", "GPT-5.2", "OpenAI", "400K", 1.25, 10.0, true},
        {"gpt-5.2-mini", "GPT-5.2 Mini", "OpenAI", "400K", 0.25, 2.0, true},
        {"gemini-3-pro", "Gemini 3 Pro", "Google", "1M", 2.0, 12.0, true},
        {"gemini-3-flash", "Gemini 3 Flash", "Google", "1M", 0.3, 2.5, true},
        {"kimi-k2.5", "Kimi K2.5", "Moonshot", "256K", 0.6, 2.5, true},
        {"kimi-k2.5-turbo", "Kimi K2.5 Turbo", "Moonshot", "256K", 1.15, 8.0, false},
    };
    return models;
}

const CatalogueModel* find_catalogue_model(std::string_view id) {
    for (const auto& m : catalogue_models())
        if (m.id == id) return &m;
    return nullptr;
}

const std::vector<Provider>& providers() {
    static const std::vector<Provider> list = {
        {"opencode", "OpenCode Zen / Go", "global", {"sk-oc-"}, "https://opencode.ai/zen/v1"},
        {"deepseek", "DeepSeek", "cn", {"sk-"}, "https://api.deepseek.com/v1"},
        {"openai", "OpenAI", "global", {"sk-proj-", "sk-svcacct-"}, "https://api.openai.com/v1"},
        {"anthropic", "Anthropic", "global", {"sk-ant-"}, "https://api.anthropic.com/v1"},
        {"google", "Google", "global", {"AIza"}, "https://generativelanguage.googleapis.com/v1beta/openai"},
        {"openrouter", "OpenRouter", "global", {"sk-or-"}, "https://openrouter.ai/api/v1"},
        {"moonshot", "Moonshot", "cn", {}, "https://api.moonshot.cn/v1"},
        {"zhipu", "智谱", "cn", {}, "https://open.bigmodel.cn/api/paas/v4"},
        {"qwen", "通义千问", "cn", {}, "https://dashscope.aliyuncs.com/compatible-mode/v1"},
        {"xai", "xAI", "global", {"xai-"}, "https://api.x.ai/v1"},
        {"groq", "Groq", "global", {"gsk_"}, "https://api.groq.com/openai/v1"},
        {"mistral", "Mistral", "global", {}, "https://api.mistral.ai/v1"},
        {"siliconflow", "SiliconFlow", "cn", {}, "https://api.siliconflow.cn/v1"},
    };
    return list;
}

const Provider* find_provider(std::string_view id) {
    for (const auto& p : providers())
        if (p.id == id) return &p;
    return nullptr;
}

const Provider* detect_provider(std::string_view key) {
    const Provider* best = nullptr;
    std::size_t best_len = 0;
    for (const auto& p : providers())
        for (const auto& prefix : p.prefixes)
            if (prefix.size() > best_len && key.starts_with(prefix)) {
                best = &p;
                best_len = prefix.size();
            }
    return best;
}

std::string slug(std::string_view text) {
    std::string out;
    bool dash = false;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            if (dash && !out.empty()) out.push_back('-');
            dash = false;
            out.push_back(static_cast<char>(std::tolower(c)));
        } else {
            dash = true;
        }
    }
    return out;
}

std::vector<const CatalogueModel*> models_of_provider(std::string_view provider_id) {
    std::vector<const CatalogueModel*> out;
    for (const auto& m : catalogue_models())
        if (slug(m.vendor) == provider_id) out.push_back(&m);
    return out;
}

long long cost_micro_usd(const CatalogueModel* model, long long input_tokens, long long cached_tokens,
                         long long output_tokens) {
    if (!model) return 0;
    const double fresh = static_cast<double>(input_tokens - cached_tokens) * model->input_usd;
    const double cached = static_cast<double>(cached_tokens) * model->input_usd * kCachedInputShare;
    const double out = static_cast<double>(output_tokens) * model->output_usd;
    return std::llround(fresh + cached + out);
}

}  // namespace vx
