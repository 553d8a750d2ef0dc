#include "game_data/backend_settings.h"

#include <charconv>

#include "game_data/asset_reader.h"

namespace Content {
namespace {

bool IsHostAndPort(const std::string& address) {
    auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    int port = 0;
    auto [end, error] = std::from_chars(first, last, port);
    return error == std::errc() && end == last && first != last && port >= 1 && port <= 65535;
}

}  // namespace

BackendSettings BackendSettings::Load(const std::string& assetName) {
    AssetDocument document = AssetDocument::Open(assetName);
    AssetField root = document.Root();
    BackendSettings settings;
    settings.TitleId = root.Member("TitleId").NonEmptyString();
    AssetField address = root.Member("BackendAddress");
    settings.BackendAddress = address.NonEmptyString();
    if (!IsHostAndPort(settings.BackendAddress)) {
        address.Fail("expected \"host:port\", found \"" + settings.BackendAddress + "\"");
    }
    settings.RealtimeAppId = root.Member("RealtimeAppId").NonEmptyString();
    if (auto social = root.OptionalMember("SocialLoginProvider"))
        settings.SocialLoginProvider = social->String();
    return settings;
}

}  // namespace Content
