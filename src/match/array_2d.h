#pragma once
// A W by H array addressed as [x, y], the shape in which the board view hands out its
// squares and their positions.
#include <stdexcept>
#include <vector>

namespace Game {

// Column-major like the board model (element (x, y) at x * Height + y), so walking it in
// storage order visits the squares in the same order as the model's boxes.
template <class T>
class Array2D {
public:
    Array2D() = default;
    Array2D(int width, int height)
        : _width(width < 0 ? 0 : width),
          _height(height < 0 ? 0 : height),
          _items(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height)) {}

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

    // Throws std::out_of_range outside the array.
    T& operator()(int x, int y) { return _items[Index(x, y)]; }
    const T& operator()(int x, int y) const { return _items[Index(x, y)]; }

    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

private:
    std::size_t Index(int x, int y) const {
        if (!Contains(x, y)) throw std::out_of_range("Index was outside the bounds of the array.");
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(_height) +
               static_cast<std::size_t>(y);
    }

    int _width = 0;
    int _height = 0;
    std::vector<T> _items;
};

}  // namespace Game
