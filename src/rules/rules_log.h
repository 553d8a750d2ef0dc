#pragma once
// A tiny diagnostic hook so the standard-library-only rules code can reach the game's log.
#include <functional>
#include <string_view>

using RulesLogSink = std::function<void(std::string_view)>;

// Sets where the rules library writes its diagnostic lines (the game passes Platform::Log).
// By default lines are dropped: the generator runs in tight loops (perft, the computer player).
void SetRulesLogSink(RulesLogSink sink);
bool RulesLogEnabled();
void RulesLog(std::string_view line);
