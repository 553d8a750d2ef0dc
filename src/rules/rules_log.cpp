#include "rules/rules_log.h"

#include <utility>

namespace {

RulesLogSink& Sink() {
    static RulesLogSink sink;
    return sink;
}

}  // namespace

void SetRulesLogSink(RulesLogSink sink) {
    Sink() = std::move(sink);
}

bool RulesLogEnabled() {
    return static_cast<bool>(Sink());
}

void RulesLog(std::string_view line) {
    if (RulesLogSink& sink = Sink()) sink(line);
}
