#pragma once
// Generic helpers over sequences and maps. ExtensionFunctions is a namespace so that each
// subsystem can add its own conversions to it in its own header (board, match, realtime).
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/services/errors.h"
#include "platform/services/random.h"

namespace ExtensionFunctions {

namespace Detail {
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};

// Only a std::function or a function pointer can be empty; any other callable is set.
template <class F>
bool IsEmpty(const F& f) {
    using D = std::decay_t<F>;
    if constexpr (IsStdFunction<D>::value || std::is_pointer_v<D> || std::is_member_pointer_v<D>)
        return f == nullptr;
    else
        return false;
}
}  // namespace Detail

// Calls action(item) for every item in order, or action(item, index) with the zero-based
// position when the action takes two arguments. An empty action only walks the sequence.
template <class Sequence, class Action>
void Foreach(Sequence&& sequence, Action&& action) {
    bool empty = Detail::IsEmpty(action);
    int index = 0;
    for (auto&& item : sequence) {
        if (!empty) {
            if constexpr (std::is_invocable_v<Action&, decltype(item)>)
                action(item);
            else
                action(item, index);
        }
        ++index;
    }
}

// A uniformly drawn element from the shared generator, or the type's empty value (nullptr,
// an all-zero record) when the sequence is empty.
template <class Sequence>
auto GetRandom(const Sequence& sequence) {
    using T = std::decay_t<decltype(*std::begin(sequence))>;
    std::vector<T> items(std::begin(sequence), std::end(sequence));
    if (items.empty()) return T{};
    return items[Platform::RandomRange(0, static_cast<int>(items.size()))];
}

// Shuffles in place: draws one remaining element at a time (uniform index in [0, remaining)
// from the shared generator) into a temporary list, then appends the drawn order back. The
// exact procedure matters: with the same seed every run deals the same order.
template <class List>
void Randomize(List& list) {
    using T = typename List::value_type;
    std::vector<T> drawn;
    drawn.reserve(list.size());
    while (!list.empty()) {
        int index = Platform::RandomRange(0, static_cast<int>(list.size()));
        auto it = std::next(list.begin(), index);
        drawn.push_back(std::move(*it));
        list.erase(it);
    }
    for (T& item : drawn) list.push_back(std::move(item));
}

// A new map of keySelector(pair) -> valueSelector(pair) for every pair of dictionary. An empty
// selector throws NullReferenceError before the walk; two pairs with the same new key throw
// std::invalid_argument.
template <class Dictionary, class KeySelector, class ValueSelector>
auto ConvertDict(const Dictionary& dictionary, KeySelector&& keySelector,
                 ValueSelector&& valueSelector) {
    using Pair = typename Dictionary::value_type;
    using Key = std::decay_t<std::invoke_result_t<KeySelector&, const Pair&>>;
    using Value = std::decay_t<std::invoke_result_t<ValueSelector&, const Pair&>>;
    if (Detail::IsEmpty(keySelector)) throw NullReferenceError("Value cannot be null: keySelector");
    if (Detail::IsEmpty(valueSelector))
        throw NullReferenceError("Value cannot be null: valueSelector");
    std::map<Key, Value> result;
    for (const Pair& pair : dictionary) {
        auto [it, added] = result.emplace(keySelector(pair), valueSelector(pair));
        if (!added)
            throw std::invalid_argument("An item with the same key has already been added.");
    }
    return result;
}

}  // namespace ExtensionFunctions
