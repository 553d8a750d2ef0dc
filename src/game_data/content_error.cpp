#include "game_data/content_error.h"

namespace Content {
namespace {

std::string Compose(const std::string& file, const std::string& field, const std::string& problem) {
    if (field.empty()) return file + ": " + problem;
    return file + ": field \"" + field + "\": " + problem;
}

}  // namespace

ContentError::ContentError(std::string file, std::string field, const std::string& problem)
    : std::runtime_error(Compose(file, field, problem)),
      _file(std::move(file)),
      _field(std::move(field)) {}

}  // namespace Content
