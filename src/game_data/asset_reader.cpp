#include "game_data/asset_reader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game_data/asset_location.h"

namespace Content {
namespace {

const char* TypeName(const nlohmann::json& value) {
    if (value.is_number_float()) return "a fractional number";
    if (value.is_number()) return "a whole number";
    return value.type_name();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// --- AssetDocument ---

AssetDocument AssetDocument::Open(const std::string& assetName) {
    return OpenFile(AssetFilePath(assetName));
}

AssetDocument AssetDocument::OpenFile(const std::filesystem::path& file) {
    AssetDocument document;
    document._filePath = file;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) document.Fail("", "cannot open the file");
    std::ostringstream text;
    text << stream.rdbuf();
    try {
        document._json = std::make_unique<nlohmann::json>(nlohmann::json::parse(text.str()));
    } catch (const nlohmann::json::parse_error& error) {
        // The library's own text carries the line and column of the fault.
        document.Fail("", std::string("not valid JSON: ") + error.what());
    }
    return document;
}

AssetDocument::AssetDocument(AssetDocument&&) noexcept = default;
AssetDocument& AssetDocument::operator=(AssetDocument&&) noexcept = default;
AssetDocument::~AssetDocument() = default;

AssetField AssetDocument::Root() const {
    return AssetField(this, _json.get(), "");
}

void AssetDocument::Fail(const std::string& field, const std::string& problem) const {
    throw ContentError(_filePath.string(), field, problem);
}

// --- AssetField ---

void AssetField::Fail(const std::string& problem) const {
    _document->Fail(_path, problem);
}

void AssetField::Expect(bool ok, const char* expected) const {
    if (!ok) Fail(std::string("expected ") + expected + ", found " + TypeName(*_value));
}

bool AssetField::HasMember(const std::string& name) const {
    Expect(_value->is_object(), "an object");
    return _value->contains(name);
}

AssetField AssetField::Member(const std::string& name) const {
    std::string path = _path.empty() ? name : _path + "." + name;
    if (!HasMember(name)) _document->Fail(path, "missing");
    return AssetField(_document, &(*_value)[name], std::move(path));
}

std::optional<AssetField> AssetField::OptionalMember(const std::string& name) const {
    if (!HasMember(name) || (*_value)[name].is_null()) return std::nullopt;
    return Member(name);
}

std::size_t AssetField::Size() const {
    Expect(_value->is_array(), "a list");
    return _value->size();
}

AssetField AssetField::At(std::size_t index) const {
    if (index >= Size()) Fail("has no entry " + std::to_string(index));
    return AssetField(_document, &(*_value)[index], _path + "[" + std::to_string(index) + "]");
}

std::string AssetField::String() const {
    Expect(_value->is_string(), "a string");
    return _value->get<std::string>();
}

std::string AssetField::NonEmptyString() const {
    std::string text = String();
    if (text.empty()) Fail("must not be empty");
    return text;
}

std::int32_t AssetField::Int32() const {
    Expect(_value->is_number_integer(), "a whole number");
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    bool fits = _value->is_number_unsigned()
                    ? _value->get<std::uint64_t>() <= std::uint64_t(high)
                    : _value->get<std::int64_t>() >= low && _value->get<std::int64_t>() <= high;
    if (!fits) Fail("does not fit in 32 bits");
    return static_cast<std::int32_t>(_value->get<std::int64_t>());
}

float AssetField::Float() const {
    Expect(_value->is_number(), "a number");
    double value = _value->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        Fail("is out of range");
    }
    return static_cast<float>(value);
}

bool AssetField::Bool() const {
    Expect(_value->is_boolean(), "true or false");
    return _value->get<bool>();
}

Engine::Color AssetField::Colour() const {
    std::string text = String();
    bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    for (std::size_t i = 1; ok && i < text.size(); ++i) ok = HexDigit(text[i]) >= 0;
    if (!ok) Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + text + "\"");
    auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(HexDigit(text[at]) * 16 + HexDigit(text[at + 1]));
    };
    Engine::Color colour{byte(1), byte(3), byte(5), 255};
    if (text.size() == 9) colour.a = byte(7);
    return colour;
}

Engine::Vec2 AssetField::Vector2() const {
    if (Size() != 2) Fail("expected [x, y]");
    return {At(0).Float(), At(1).Float()};
}

std::string AssetField::PictureFile() const {
    std::filesystem::path relative(NonEmptyString());
    // Authored content names files inside the assets folder only, so a moved folder still works.
    if (relative.is_absolute()) Fail("picture path must be relative to the assets folder");
    for (const auto& part : relative) {
        if (part == "..") Fail("picture path must stay inside the assets folder");
    }
    std::filesystem::path full = _document->BaseDirectory() / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(full, error)) {
        Fail("picture file \"" + relative.generic_string() + "\" not found");
    }
    return full.string();
}

}  // namespace Content
