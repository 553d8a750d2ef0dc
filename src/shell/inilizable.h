#pragma once
// Initialisation contracts. IInilizable<> has Init(); IInilizable<InitParams> has
// Init(params), where InitParams is the implementer's own nested parameter record.
// Implementers make Init do nothing once Initialized is true. IRefreshable redraws from the
// current state.
template <class... T>
class IInilizable;

template <>
class IInilizable<> {
public:
    virtual ~IInilizable() = default;
    virtual bool Initialized() const = 0;
    virtual void Init() = 0;
};

template <class T>
class IInilizable<T> {
public:
    virtual ~IInilizable() = default;
    virtual bool Initialized() const = 0;
    virtual void Init(const T& item) = 0;
};

class IRefreshable {
public:
    virtual ~IRefreshable() = default;
    virtual void Refresh() = 0;
};
