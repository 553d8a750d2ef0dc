#include "shell/extension_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/errors.h"
#include "platform/services/random.h"

using namespace ExtensionFunctions;

TEST(Foreach, VisitsEveryItemInOrderWithAndWithoutIndex) {
    std::list<std::string> words{"a", "b", "c"};
    std::string plain;
    Foreach(words, [&](const std::string& w) { plain += w; });
    EXPECT_EQ(plain, "abc");

    std::string indexed;
    Foreach(words, [&](const std::string& w, int i) { indexed += w + std::to_string(i); });
    EXPECT_EQ(indexed, "a0b1c2");
}

TEST(Foreach, EmptyActionOnlyWalks) {
    std::vector<int> items{1, 2, 3};
    std::function<void(int)> none;
    EXPECT_NO_THROW(Foreach(items, none));
    std::function<void(int, int)> noneIndexed;
    EXPECT_NO_THROW(Foreach(items, noneIndexed));
}

TEST(Foreach, ExceptionFromTheActionStopsTheWalkAndPropagates) {
    std::vector<int> items{1, 2, 3};
    std::vector<int> seen;
    EXPECT_THROW(Foreach(items,
                         [&](int v) {
                             seen.push_back(v);
                             if (v == 2) throw std::runtime_error("stop");
                         }),
                 std::runtime_error);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

struct Record {
    int id;
    std::string name;
};

TEST(GetRandom, EmptySequenceGivesTheEmptyValue) {
    EXPECT_EQ(GetRandom(std::vector<std::shared_ptr<int>>{}), nullptr);
    Record none = GetRandom(std::vector<Record>{});
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.name, "");
}

TEST(GetRandom, OneElementSequenceAlwaysGivesThatElement) {
    Platform::SeedRandom(3);
    std::set<int> one{42};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetRandom(one), 42);
}

TEST(GetRandom, DrawsEveryElementAndRepeatsWithTheSameSeed) {
    std::vector<int> items{10, 20, 30, 40};
    auto draw = [&] {
        std::vector<int> drawn;
        for (int i = 0; i < 200; ++i) drawn.push_back(GetRandom(items));
        return drawn;
    };
    Platform::SeedRandom(11);
    std::vector<int> first = draw();
    Platform::SeedRandom(11);
    EXPECT_EQ(draw(), first);
    for (int item : items) EXPECT_NE(std::find(first.begin(), first.end(), item), first.end());
}

TEST(Randomize, GivesAPermutationThatTheSeedReproduces) {
    std::vector<int> original(20);
    std::iota(original.begin(), original.end(), 0);

    std::vector<int> a = original;
    Platform::SeedRandom(7);
    Randomize(a);
    std::vector<int> b = original;
    Platform::SeedRandom(7);
    Randomize(b);

    EXPECT_EQ(a, b);
    EXPECT_NE(a, original);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);
}

TEST(Randomize, FollowsTheDrawingProcedure) {
    // Draw index in [0, remaining) from the shared generator, take that element out, repeat.
    std::vector<std::string> list{"a", "b", "c", "d", "e"};
    Platform::SeedRandom(99);
    std::vector<std::string> remaining = list, expected;
    while (!remaining.empty()) {
        int index = Platform::RandomRange(0, static_cast<int>(remaining.size()));
        expected.push_back(remaining[index]);
        remaining.erase(remaining.begin() + index);
    }
    Platform::SeedRandom(99);
    Randomize(list);
    EXPECT_EQ(list, expected);
}

TEST(Randomize, EmptyAndSingleLists) {
    std::vector<int> empty;
    Randomize(empty);
    EXPECT_TRUE(empty.empty());
    std::list<int> single{5};
    Randomize(single);
    EXPECT_EQ(single, std::list<int>{5});
}

TEST(ConvertDict, MapsEveryPair) {
    std::map<std::string, int> record{{"Coins", 100}, {"Level", 3}};
    auto converted = ConvertDict(
        record, [](const auto& pair) { return "user." + pair.first; },
        [](const auto& pair) { return std::to_string(pair.second); });
    EXPECT_EQ(converted,
              (std::map<std::string, std::string>{{"user.Coins", "100"}, {"user.Level", "3"}}));
}

TEST(ConvertDict, EmptySelectorIsANullReferenceBeforeTheWalk) {
    std::map<std::string, int> record{{"Coins", 100}};
    int walked = 0;
    std::function<std::string(const std::pair<const std::string, int>&)> none;
    auto key = [&](const auto& pair) {
        ++walked;
        return pair.first;
    };
    EXPECT_THROW(ConvertDict(record, none, key), NullReferenceError);
    EXPECT_THROW(ConvertDict(record, key, none), NullReferenceError);
    EXPECT_EQ(walked, 0);
}

TEST(ConvertDict, CollidingNewKeysThrowTheDuplicateKeyError) {
    std::map<std::string, int> record{{"a", 1}, {"b", 2}};
    EXPECT_THROW(ConvertDict(
                     record, [](const auto&) { return std::string("same"); },
                     [](const auto& pair) { return pair.second; }),
                 std::invalid_argument);
}
