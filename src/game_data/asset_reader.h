#pragma once
// Typed, checked reading of JSON assets. AssetDocument opens and parses a file; AssetField is
// a cursor on one value that remembers its path, so every failure can say exactly where it
// is. All failures throw ContentError.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "game_data/content_error.h"
#include "platform/engine/math.h"

namespace Content {

class AssetDocument;

class AssetField {
public:
    const std::string& Path() const { return _path; }
    const AssetDocument& Document() const { return *_document; }

    // Member of an object; a missing member is an error.
    AssetField Member(const std::string& name) const;
    std::optional<AssetField> OptionalMember(const std::string& name) const;
    bool HasMember(const std::string& name) const;

    // Arrays: Size() checks that this is an array.
    std::size_t Size() const;
    AssetField At(std::size_t index) const;

    std::string String() const;          // any string
    std::string NonEmptyString() const;  // a string with at least one character
    std::int32_t Int32() const;          // a whole number that fits 32 bits (no 1.5, no "1")
    float Float() const;                 // any finite number
    bool Bool() const;
    // "#RRGGBB" or "#RRGGBBAA".
    Engine::Color Colour() const;
    // [x, y]
    Engine::Vec2 Vector2() const;
    // A picture file relative to the assets folder, inside it and present; gives the full path.
    std::string PictureFile() const;

    [[noreturn]] void Fail(const std::string& problem) const;

private:
    friend class AssetDocument;
    AssetField(const AssetDocument* document, const nlohmann::json* value, std::string path)
        : _document(document), _value(value), _path(std::move(path)) {}

    void Expect(bool ok, const char* expected) const;

    const AssetDocument* _document;
    const nlohmann::json* _value;
    std::string _path;
};

class AssetDocument {
public:
    // Reads the asset stored under this name in the assets folder (see AssetFilePath).
    static AssetDocument Open(const std::string& assetName);
    static AssetDocument OpenFile(const std::filesystem::path& file);

    AssetDocument(AssetDocument&&) noexcept;
    AssetDocument& operator=(AssetDocument&&) noexcept;
    ~AssetDocument();

    AssetField Root() const;
    const std::filesystem::path& FilePath() const { return _filePath; }
    // Picture paths inside the asset are relative to the asset's own folder.
    std::filesystem::path BaseDirectory() const { return _filePath.parent_path(); }

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const;

private:
    AssetDocument() = default;

    std::filesystem::path _filePath;
    std::unique_ptr<nlohmann::json> _json;
};

}  // namespace Content
