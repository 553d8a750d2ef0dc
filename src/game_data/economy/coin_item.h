#pragma once
// A coin pack of the coin store: what it is called, the picture it shows and how many coins
// it grants. Packs are shared objects, as in the asset: an edit through one list is seen by
// every holder of the same pack.
#include <cstdint>
#include <string>

namespace Model {

class IItem {
public:
    virtual ~IItem() = default;
    virtual std::int32_t Id() const = 0;
    virtual const std::string& Name() const = 0;
    virtual void SetName(std::string name) = 0;
    // Full path of the icon picture; the engine loads it into a texture.
    virtual const std::string& Icon() const = 0;
    virtual void SetIcon(std::string icon) = 0;
};

class ICoinItem : public IItem {
public:
    // The coins the pack grants.
    virtual float Value() const = 0;
    virtual void SetValue(float value) = 0;
};

class CoinItem final : public ICoinItem {
public:
    CoinItem(std::int32_t id, std::string name, float value, std::string icon)
        : _id(id), _name(std::move(name)), _value(value), _icon(std::move(icon)) {}

    std::int32_t Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    void SetName(std::string name) override { _name = std::move(name); }
    float Value() const override { return _value; }
    void SetValue(float value) override { _value = value; }
    const std::string& Icon() const override { return _icon; }
    void SetIcon(std::string icon) override { _icon = std::move(icon); }

private:
    std::int32_t _id;
    std::string _name;
    float _value;
    std::string _icon;
};

}  // namespace Model
