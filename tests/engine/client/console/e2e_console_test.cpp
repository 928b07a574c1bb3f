// End to end: the real program under a virtual X display with the OpenGL
// renderer on the software driver. It loads the sample map, opens the
// console, prints a known line and writes the next frame to a file; the test
// then finds that line in the picture, glyph by glyph, against the console
// font from the sample game's pack.
//
// Skipped (with the reason) where xvfb-run is missing or where the program
// starts without the client's console.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"
#include "support/environment.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "E2E marker 7319: console OK";
constexpr int kGlyph = 8;
constexpr int kFontSide = 128;

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool HaveXvfb() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Stops the program started in process group `group` (and nothing else), so
// that xvfb-run around it ends normally and removes its server and files.
void StopProgram(pid_t group) {
    const fs::path program = fs::canonical(fs::path(BV_OUT_DIR) / "bramvel");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = pid_t(std::stol(name));
        if (getpgid(pid) != group) continue;
        std::error_code link_ec;
        if (fs::read_symlink(entry.path() / "exe", link_ec) == program) kill(pid, SIGTERM);
    }
}

struct RunResult {
    std::string output;      // standard output and error together
    bool client = true;      // false: the program started without its client (and was stopped)
};

// Runs the program under xvfb-run in `cwd`. A program that finishes its
// start-up without starting the console has no client: it is stopped at once
// instead of being left to run into the time limit.
RunResult RunUnderXvfb(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds) {
    std::string cmd = "cd " + Quote(cwd.string()) +
                      " && LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy"
                      // The software driver keeps allocations the leak check would report.
                      " ASAN_OPTIONS=detect_leaks=0"
                      " exec timeout " + std::to_string(timeout_seconds) +
                      " xvfb-run -a -s '-screen 0 1024x768x24' ";
    cmd += Quote(std::string(BV_OUT_DIR) + "/bramvel");
    for (const auto& a : args) {
        cmd += ' ';
        cmd += Quote(a);
    }
    cmd += " </dev/null 2>&1";

    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    setpgid(pid, pid);
    char buf[4096];
    ssize_t n;
    bool stopped = false;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0) {
        result.output.append(buf, size_t(n));
        if (!stopped && result.output.find("Console initialized.") == std::string::npos &&
            result.output.find("Bramvel Initialized") != std::string::npos) {
            result.client = false;
            stopped = true;
            StopProgram(pid);
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// The console font's glyph masks (true = drawn pixel), from the 8-bit PCX in
// the sample game's pack.
struct Font {
    std::array<std::array<bool, kGlyph * kGlyph>, 256> glyphs{};
};

bool DecodeFont(const std::vector<uint8_t>& pcx, Font* font) {
    if (pcx.size() < 128 || pcx[0] != 0x0A || pcx[3] != 8) return false;
    const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    const int stride = pcx[66] | pcx[67] << 8;
    if (width != kFontSide || height != kFontSide || stride < width) return false;
    std::vector<uint8_t> pixels(size_t(stride) * size_t(height));
    size_t in = 128, out = 0;
    while (out < pixels.size() && in < pcx.size()) {
        uint8_t b = pcx[in++];
        int run = 1;
        if ((b & 0xC0) == 0xC0) {
            run = b & 0x3F;
            if (in >= pcx.size()) return false;
            b = pcx[in++];
        }
        while (run-- > 0 && out < pixels.size()) pixels[out++] = b;
    }
    if (out != pixels.size()) return false;
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < kGlyph; ++y)
            for (int x = 0; x < kGlyph; ++x) {
                const uint8_t index = pixels[size_t(((c >> 4) * kGlyph + y) * stride + (c & 15) * kGlyph + x)];
                font->glyphs[size_t(c)][size_t(y * kGlyph + x)] = index != 255;   // 255: see-through
            }
    return true;
}

// A 24-bit uncompressed TGA as written by the renderer's frame dump.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows from the top
    bool Bright(int x, int y) const {
        const uint8_t* p = &rgb[size_t((y * width + x) * 3)];
        return p[0] > 160 && p[1] > 160 && p[2] > 160;
    }
};

bool ReadTga(const fs::path& path, Picture* pic) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 18 || d[2] != 2 || d[16] != 24) return false;
    pic->width = d[12] | d[13] << 8;
    pic->height = d[14] | d[15] << 8;
    const size_t need = 18 + size_t(d[0]) + size_t(pic->width) * size_t(pic->height) * 3;
    if (pic->width <= 0 || pic->height <= 0 || d.size() < need) return false;
    const bool top_first = (d[17] & 0x20) != 0;
    pic->rgb.resize(size_t(pic->width) * size_t(pic->height) * 3);
    const uint8_t* src = d.data() + 18 + d[0];
    for (int row = 0; row < pic->height; ++row) {
        const int y = top_first ? row : pic->height - 1 - row;
        for (int x = 0; x < pic->width; ++x) {
            const uint8_t* p = src + (size_t(row) * size_t(pic->width) + size_t(x)) * 3;
            uint8_t* q = &pic->rgb[(size_t(y) * size_t(pic->width) + size_t(x)) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return true;
}

// How well the text matches the picture with its first character cell at
// (x, y): the share of font pixels that are bright and of blank pixels that
// are not, over the whole text.
double MatchAt(const Picture& pic, const Font& font, const std::string& text, int x, int y) {
    int good = 0, total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = font.glyphs[uint8_t(text[i])];
        for (int gy = 0; gy < kGlyph; ++gy)
            for (int gx = 0; gx < kGlyph; ++gx) {
                const int px = x + int(i) * kGlyph + gx, py = y + gy;
                if (px >= pic.width || py >= pic.height) return 0;
                good += glyph[size_t(gy * kGlyph + gx)] == pic.Bright(px, py);
                ++total;
            }
    }
    return total ? double(good) / total : 0;
}

class EndToEnd : public ::testing::Test {
protected:
    Font font;

    // The console font from the sample game's pack, through the file system.
    void LoadFont(const ScratchBase& base) {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Cvar_SetForced("basedir", base.root.c_str());
        FS_Init();
        void* data = nullptr;
        const int length = FS_ReadWhole("pics/confont.pcx", &data);
        ASSERT_GT(length, 0) << "the sample game has no console font";
        const std::vector<uint8_t> pcx(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        FS_Release(data);
        ASSERT_TRUE(DecodeFont(pcx, &font));
    }
};

TEST_F(EndToEnd, ConsoleLineIsDrawnInTheFrame) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    // The game library is found beside the working folder.
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    fs::create_symlink(library, base.root / "playrules.so");
    LoadFont(base);

    // The script runs once the level has begun (the map command holds the
    // rest of the command text until then). The waits give the console time
    // to drop and the renderer a frame to write after the dump is asked for.
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait;";
    std::string script = "set scr_conspeed 100\nalias w10 \"" + waits + "\"\nmap sample\n";
    script += "toggleconsole\n";
    script += "echo " + std::string(kMarker) + "\n";
    for (int i = 0; i < 10; ++i) script += "w10\n";
    script += "framedump e2eshot\n";
    for (int i = 0; i < 60; ++i) script += "w10\n";
    script += "quit\n";
    base.Write("main/e2e.cfg", script);

    const RunResult run =
        RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "developer", "1",
                                 "+set", "vid_gamma", "1", "+exec", "e2e.cfg"},
                     120);
    const std::string& output = run.output;
    ASSERT_TRUE(run.client) << "the program starts without the client's console; its output:\n" << output;
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;

    const fs::path shot = base.Main() / "e2eshot.tga";
    Picture pic;
    ASSERT_TRUE(ReadTga(shot, &pic)) << "no frame was written to " << shot << "; output:\n" << output;
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 480);

    // The console draws its text from column 1 (x = 8) on rows 8 pixels apart;
    // find the row that holds the marker.
    double best = 0;
    int best_y = -1;
    for (int y = 0; y + kGlyph <= pic.height; ++y) {
        const double m = MatchAt(pic, font, kMarker, kGlyph, y);
        if (m > best) {
            best = m;
            best_y = y;
        }
    }
    EXPECT_GT(best, 0.97) << "the marker line is not in the frame (best match " << best << " at y " << best_y
                          << "); output:\n"
                          << output;

    // Not a blank or uniform frame: the same text is not found elsewhere, and
    // the row just above the marker does not match it.
    if (best_y >= kGlyph) {
        EXPECT_LT(MatchAt(pic, font, kMarker, kGlyph, best_y - kGlyph), 0.9);
    }
    int bright = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) bright += pic.Bright(x, y);
    EXPECT_LT(bright, pic.width * pic.height / 4);
}

}  // namespace
