// The SDL2 device without sound hardware: SDL's "dummy" driver (plays into
// nothing at the real rate) and "disk" driver (writes what it plays to a
// file), through both the ring and the block-queue paths.
#include <chrono>
#include <thread>

#include "tests/engine/client/sound/snd_test_env.h"
#include "platform/platform_testing.h"
#include "engine/client/sound/sound_testing.h"

namespace {

using sndenv::SoundTest;

TEST_F(SoundTest, SdlDriversPlayBothPaths) {
    WriteSounds("c.wav rate=22050 len=1 dc=16384");
    struct Case {
        const char* driver;
        const char* wavonly;
    };
    for (const Case& c : {Case{"dummy", "0"}, Case{"dummy", "1"}, Case{"disk", "0"}, Case{"disk", "1"}}) {
        SCOPED_TRACE(testing::Message() << c.driver << " wavonly " << c.wavonly);
        const std::string file = (dir / (std::string(c.driver) + c.wavonly + ".raw")).string();
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "10", 1);
        setenv("BRAMVEL_SOUND", "sdl", 1);
        Cvar_SetForced("s_wavonly", c.wavonly);
        Snd_ResetOutputFlags();
        Sys_SetClock(nullptr);
        clenv::console.clear();
        S_Startup();
        ASSERT_EQ(snd.started, 1) << clenv::console;
        EXPECT_NE(clenv::console.find(c.wavonly[0] == '1' ? "Wave sound init succeeded" : "dsound init succeeded"),
                  std::string::npos)
            << clenv::console;
        S_StartLocalSound("c.wav");
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            S_UpdateListener({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1});
        }
        // The device played: the sound time moved with it.
        EXPECT_GT(snd.sound_time, 2000);
        S_StopSystem();
        if (std::string(c.driver) == "disk") {
            std::ifstream f(file, std::ios::binary);
            const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            int loud = 0;
            for (size_t at = 0; at + 2 <= b.size(); at += 2) loud += int16_t(uint16_t(b[at] | b[at + 1] << 8)) == 11411;
            EXPECT_GT(loud, 1000) << b.size();
        }
    }
    Cvar_SetForced("s_wavonly", "0");
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
