#pragma once
// The built-in avatar pictures, listed in SampleAvatars.json. The picture at index i has the
// address "local/i" (decimal): that is what the backend stores for a built-in avatar and what
// the image loader resolves without a download.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Content {

inline constexpr const char* SAMPLE_AVATARS_FILE_NAME = "SampleAvatars";

std::string SampleAvatarUrl(std::size_t index);

struct SampleAvatarList {
    std::vector<std::string> Pictures;  // full paths of the PNG files, in address order

    // "local/0", "local/1", ... one per picture, computed afresh.
    std::vector<std::string> Urls() const;
    // Position of an address in Urls(), compared exactly (so "LOCAL/0" and "local/01" are none).
    std::optional<std::size_t> IndexOfUrl(const std::string& url) const;
    // The picture of an address, or none.
    std::optional<std::string> PictureByUrl(const std::string& url) const;

    static SampleAvatarList Load(const std::string& assetName = SAMPLE_AVATARS_FILE_NAME);
};

}  // namespace Content
