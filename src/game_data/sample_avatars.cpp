#include "game_data/sample_avatars.h"

#include "game_data/asset_reader.h"

namespace Content {

std::string SampleAvatarUrl(std::size_t index) {
    return "local/" + std::to_string(index);
}

std::vector<std::string> SampleAvatarList::Urls() const {
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < Pictures.size(); ++i) urls.push_back(SampleAvatarUrl(i));
    return urls;
}

std::optional<std::size_t> SampleAvatarList::IndexOfUrl(const std::string& url) const {
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
        if (SampleAvatarUrl(i) == url) return i;
    }
    return std::nullopt;
}

std::optional<std::string> SampleAvatarList::PictureByUrl(const std::string& url) const {
    if (auto index = IndexOfUrl(url)) return Pictures[*index];
    return std::nullopt;
}

SampleAvatarList SampleAvatarList::Load(const std::string& assetName) {
    AssetDocument document = AssetDocument::Open(assetName);
    AssetField list = document.Root().Member("avatars");
    if (list.Size() == 0) list.Fail("must list at least one picture");
    SampleAvatarList avatars;
    for (std::size_t i = 0; i < list.Size(); ++i)
        avatars.Pictures.push_back(list.At(i).PictureFile());
    return avatars;
}

}  // namespace Content
