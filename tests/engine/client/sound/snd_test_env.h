// The sound system under test: the client environment, sounds written by
// bvsnd into a temporary game folder, a driven clock, and the capture device
// whose WAV file shows exactly what was played.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/client/sound/snd_local.h"
#include "platform/snd_device.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "tests/engine/client/cl_test_env.h"

namespace sndenv {

namespace fs = std::filesystem;

inline uint32_t g_clock_ms = 1000;
inline uint32_t Clock() { return g_clock_ms; }

struct Frame {
    int left, right;
};

class SoundTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char tmpl[] = "/tmp/bv_sound_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "sound");
        clenv::Start();
        FS_AddSearchDir(dir.c_str());
        g_clock_ms = 1000;
        Sys_SetClock(Clock);
        Cvar_FindOrCreate("vid_ref", "null", 0);
        Cvar_SetForced("s_khz", "22");
        Cvar_SetForced("s_volume", "0.7");
        setenv("BRAMVEL_SOUND", ("capture:" + (dir / "capture.wav").string()).c_str(), 1);
        cls.state = CONN_ACTIVE;
        cls.disable_screen = 0;
        cl.player_number = 0;
    }
    void TearDown() override {
        S_StopSystem();
        Sys_SetClock(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Writes sounds with bvsnd (lines of its format) under sound/.
    void WriteSounds(const std::string& text) {
        const fs::path tool = fs::path(BV_BINARY_DIR) / "bin/bvsnd";
        ASSERT_TRUE(fs::exists(tool)) << tool;
        std::ofstream(dir / "sounds.txt") << text;
        const std::string cmd = tool.string() + " " + (dir / "sounds.txt").string() + " " + (dir / "sound").string();
        ASSERT_EQ(system(cmd.c_str()), 0) << text;
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void Start() {
        S_Startup();
        ASSERT_EQ(snd.started, 1) << clenv::console;
        Listener({0, 0, 0});
    }
    // The listener at `origin` looking along +x, right along -y.
    void Listener(const Vector3& origin) {
        origin_ = origin;
    }
    // Runs client frames of `step` ms for `ms` ms.
    void Run(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            g_clock_ms += uint32_t(step);
            S_UpdateListener(origin_, Vector3{1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, 1});
        }
    }
    // Stops the system (closing the file) and reads what was played.
    std::vector<Frame> Captured() {
        S_StopSystem();
        std::ifstream f(dir / "capture.wav", std::ios::binary);
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<Frame> frames;
        if (b.size() < 44) return frames;
        for (size_t at = 44; at + 4 <= b.size(); at += 4)
            frames.push_back({int16_t(uint16_t(b[at] | b[at + 1] << 8)), int16_t(uint16_t(b[at + 2] | b[at + 3] << 8))});
        return frames;
    }
    int CaptureRate() {
        std::ifstream f(dir / "capture.wav", std::ios::binary);
        uint8_t h[44] = {};
        f.read(reinterpret_cast<char*>(h), 44);
        return int(h[24] | h[25] << 8 | h[26] << 16 | uint32_t(h[27]) << 24);
    }
    static int FirstNonZero(const std::vector<Frame>& frames) {
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].left || frames[i].right) return int(i);
        return -1;
    }
    // Runs console commands and gives what they printed.
    static std::string Command(const std::string& text) {
        clenv::console.clear();
        Cbuf_AddText(text.c_str());
        Cbuf_ExecuteAll();
        return clenv::console;
    }
    Sfx* Sound(const char* name) {
        Sfx* sfx = S_RegisterSfx(name);
        EXPECT_NE(sfx, nullptr) << name;
        return sfx;
    }

    Vector3 origin_{};
};

}  // namespace sndenv
