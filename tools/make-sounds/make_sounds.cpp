// Synthesizes the game's three sound clips and writes them as WAV files (16-bit PCM, mono,
// 44.1 kHz) into the folder given on the command line:
//   click.wav         button click: a 25 ms tick
//   select_piece.wav  a piece picked up: a short wooden knock
//   coins.wav         coins added: a two-note bell chime
// The output is the same on every run (no randomness beyond a fixed-seed noise source).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr double PEAK = 0.7;  // of full scale, leaving headroom for overlapping plays
constexpr double TWO_PI = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

// Renders seconds of f(t); a 1 ms fade at both ends keeps the edges from popping.
Samples Render(double seconds, const std::function<double(double)>& f) {
    int count = static_cast<int>(seconds * SAMPLE_RATE);
    int fade = SAMPLE_RATE / 1000;
    Samples samples(count);
    for (int i = 0; i < count; ++i) {
        double gain = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        samples[i] = gain * f(double(i) / SAMPLE_RATE);
    }
    return samples;
}

void Normalize(Samples& samples) {
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    if (peak > 0)
        for (double& s : samples) s *= PEAK / peak;
}

// A deterministic noise source in [-1, 1] (xorshift), so the files never change.
double Noise() {
    static std::uint32_t state = 0x9E3779B9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state / double(UINT32_MAX) * 2.0 - 1.0;
}

Samples Click() {
    double lowPassed = 0;
    return Render(0.025, [&](double t) {
        lowPassed += 0.35 * (Noise() - lowPassed);
        double envelope = std::exp(-t / 0.004);
        return envelope * (0.6 * std::sin(TWO_PI * 2200 * t) + 0.4 * lowPassed);
    });
}

Samples SelectPiece() {
    return Render(0.09, [](double t) {
        // The pitch falls quickly from 700 to 440 Hz, as a struck piece of wood does.
        double phase = TWO_PI * (440 * t + 260 * 0.01 * (1 - std::exp(-t / 0.01)));
        double envelope = std::exp(-t / 0.022);
        return envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    });
}

Samples Coins() {
    // B5 then E6, each a bell of three partials that rings out.
    auto bell = [](double t, double f, double decay) {
        if (t < 0) return 0.0;
        double envelope = std::exp(-t / decay);
        return envelope * (std::sin(TWO_PI * f * t) + 0.4 * std::sin(TWO_PI * 2 * f * t) +
                           0.15 * std::sin(TWO_PI * 3 * f * t));
    };
    return Render(0.45, [&](double t) {
        double first = t < 0.075 ? bell(t, 987.77, 0.05) : 0.0;
        return first + bell(t - 0.075, 1318.51, 0.12);
    });
}

void PutU16(std::ofstream& out, std::uint16_t v) {
    char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(bytes, 2);
}

void PutU32(std::ofstream& out, std::uint32_t v) {
    char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.write(bytes, 4);
}

bool WriteWav(const std::filesystem::path& path, Samples samples) {
    Normalize(samples);
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
        out.write("RIFF", 4);
        PutU32(out, 36 + dataBytes);
        out.write("WAVEfmt ", 8);
        PutU32(out, 16);               // format chunk size
        PutU16(out, 1);                // PCM
        PutU16(out, 1);                // mono
        PutU32(out, SAMPLE_RATE);      // samples per second
        PutU32(out, SAMPLE_RATE * 2);  // bytes per second
        PutU16(out, 2);                // bytes per frame
        PutU16(out, 16);               // bits per sample
        out.write("data", 4);
        PutU32(out, dataBytes);
        for (double s : samples)
            PutU16(out,
                   static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);  // a build stopped half-way leaves no torn file
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-sounds OUTPUT_FOLDER\n";
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct Clip {
        const char* name;
        Samples samples;
    };
    Clip clips[] = {
        {"click.wav", Click()}, {"select_piece.wav", SelectPiece()}, {"coins.wav", Coins()}};
    for (Clip& clip : clips) {
        if (!WriteWav(folder / clip.name, std::move(clip.samples))) {
            std::cerr << "make-sounds: cannot write " << (folder / clip.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
