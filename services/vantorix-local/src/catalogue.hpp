#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

/// One model of the public price list; prices in US dollars per million tokens.
struct CatalogueModel {
    std::string id;
    std::string name;
    std::string vendor;
    std::string context;
    double input_usd = 0;
    double output_usd = 0;
    /// Takes images as input beside text.
    bool images = false;
};

struct Provider {
    std::string id;
    std::string name;
    std::string region;  // "cn" or "global"
    std::vector<std::string> prefixes;
    std::string default_base_url;
};

/// Cached input tokens are billed at this share of the input price.
inline constexpr double kCachedInputShare = 0.1;

const std::vector<CatalogueModel>& catalogue_models();
const CatalogueModel* find_catalogue_model(std::string_view id);
const std::vector<Provider>& providers();
const Provider* find_provider(std::string_view id);
/// The provider whose longest key prefix the key starts with.
const Provider* detect_provider(std::string_view key);
/// Catalogue models of the vendor a provider sells.
std::vector<const CatalogueModel*> models_of_provider(std::string_view provider_id);
/// Lower-case letters and digits with single dashes between runs.
std::string slug(std::string_view text);

/// Cost of one call in millionths of a dollar (price per million tokens = micro-dollars per token).
long long cost_micro_usd(const CatalogueModel* model, long long input_tokens, long long cached_tokens,
                         long long output_tokens);

}  // namespace vx
