/*
 * Keeps one table in a file and names the place it belongs. WriteTable puts a fixed header of 96
 * bytes before the values, and ReadTable takes the same fields in the same order, so the two must
 * change together. Family turns the rules that matter into text used both as a folder name and as
 * a header field. Checksum ties the stored values to the header.
 */
#include "search/endgame/table_file.h"

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Endgame {

namespace {

constexpr std::array<char, 8> kMagic{'D', 'R', 'E', 'G', 'D', 'B', '0', '1'};
// The name written must be shorter than this, so at least one zero byte follows it.
constexpr std::size_t kFamilyBytes = 64;

// Laid out by hand, little-endian, so a file reads the same on any build: magic, board
// size (4), the four counts (1 each), family, entries (8), checksum (8).
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + kFamilyBytes + 8 + 8;

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00. Bits beyond the bytes asked for are
// dropped.
void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
std::uint64_t Get(const char* in, int bytes) {
    std::uint64_t value = 0;
    // Through unsigned char, because a plain char may be signed and a byte of 0xFF would then fill
    // the higher bits with ones.
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    return value;
}

}  // namespace

// A change in this wording, or in the numbers behind CutOrder, makes existing tables go unfound.
// Size 10 with dark corners, men capturing backwards and taking kings, flying kings, no other flag
// and no priorities gives "10-dark-menback-flying-p".
std::string Family(const Search::Variant& v) {
    std::string name = std::to_string(v.BoardSize());
    name.append(v.Rule().IsBlackCorners() ? "-dark" : "-light");
    name.append(v.backwardPawnCaptures ? "-menback" : "-menfwd");
    if (v.pawnStopsOnFarRow) name.append("-stop");
    name.append(v.pawnsTakeKings ? "" : "-mensparekings");
    name.append(v.flyingKings ? "-flying" : "-short");
    if (v.kingLandsBehind) name.append("-behind");
    name.append("-p");
    for (CutOrder order : v.priority) name.append(std::to_string(static_cast<int>(order)));
    return name;
}

std::filesystem::path TablePath(const std::filesystem::path& folder, const std::string& family,
                                const Material& material) {
    return folder / family / (material.Name() + ".egdb");
}

// Depends on the order of the values as well as on the bytes, and covers nothing of the header.
// The product wraps at 64 bits, as unsigned arithmetic defines.
std::uint64_t Checksum(const std::vector<Value>& values) {
    std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (Value v : values) hash = (hash ^ v) * 0x100000001B3ull;
    return hash;
}

void WriteTable(const std::filesystem::path& file, const Table& table) {
    if (table.family.size() >= kFamilyBytes) throw std::runtime_error("family name too long: " + table.family);
    std::string head(kMagic.begin(), kMagic.end());
    Put(head, static_cast<std::uint32_t>(table.boardSize), 4);
    const Material& m = table.material;
    for (int c : {m.ownMen, m.ownKings, m.otherMen, m.otherKings}) Put(head, static_cast<std::uint64_t>(c), 1);
    std::string family = table.family;
    family.resize(kFamilyBytes, '\0');
    head.append(family);
    Put(head, table.values.size(), 8);
    Put(head, Checksum(table.values), 8);
    std::filesystem::create_directories(file.parent_path());
    // Written aside and renamed, so a reader never sees half a table.
    std::filesystem::path partial = file;
    // In the same folder as the final file, so the rename does not have to cross file systems.
    partial += ".part";
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char*>(table.values.data()),
                  static_cast<std::streamsize>(table.values.size()));
        if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    // Replaces a file already there, as happens when a damaged table is made again.
    std::filesystem::rename(partial, file);
}

Table ReadTable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::array<char, kHeaderBytes> head{};
    // The header is read whole before a field is looked at, so the offsets below stay within it.
    if (!in.read(head.data(), head.size())) throw std::runtime_error(file.string() + ": shorter than its header");
    if (std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0) {
        throw std::runtime_error(file.string() + ": not an endgame table");
    }
    Table table;
    const char* at = head.data() + kMagic.size();
    table.boardSize = static_cast<int>(Get(at, 4));
    at += 4;
    table.material = {at[0], at[1], at[2], at[3]};
    at += 4;
    // Stops at the first zero byte, or at the end of the field if there is none.
    table.family.assign(at, strnlen(at, kFamilyBytes));
    at += kFamilyBytes;
    const std::uint64_t entries = Get(at, 8);
    const std::uint64_t checksum = Get(at + 8, 8);
    // Checked before the resize, so a damaged count cannot ask for more than 2^34 bytes.
    if (entries > (std::uint64_t{1} << 34)) throw std::runtime_error(file.string() + ": implausible size");
    table.values.resize(entries);
    in.read(reinterpret_cast<char*>(table.values.data()), static_cast<std::streamsize>(entries));
    // A short file shows in the count read, a long one in the byte that peek still finds after the
    // last value.
    if (static_cast<std::uint64_t>(in.gcount()) != entries || in.peek() != std::char_traits<char>::eof()) {
        throw std::runtime_error(file.string() + ": its size does not match its header");
    }
    // Board size, family and material are handed back as they were read, not compared with the
    // file's path.
    if (Checksum(table.values) != checksum) throw std::runtime_error(file.string() + ": checksum mismatch");
    return table;
}

}  // namespace Endgame
