#pragma once
// Loading the rule variants from the data file assets/rules.json.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rules/rules.h"

// A rules file that cannot be used; the message names the file, the variant and the field.
class RulesLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder the game's data files are read from. Chosen in this order: the folder set with
// SetAssetsDirectory, the environment variable DRAUGHTS_ASSETS_DIR, the folder beside the
// program (paths/install_paths.h).
std::filesystem::path AssetsDirectory();
// Set before the first Rules::Default() call (for example by an installed program).
void SetAssetsDirectory(std::filesystem::path directory);

// The file Rules::Default() reads: AssetsDirectory() / "rules.json".
std::filesystem::path DefaultRulesFile();

// Reads and checks a rules file. Throws RulesLoadError.
Rules LoadRules(const std::filesystem::path& file);
// The same for text already in memory; fileName is only used in messages.
Rules ParseRules(std::string_view text, std::string_view fileName);
