// 50,000 random and mutated layouts with random status values, through both
// the status bar (configstring rows filled to the brim) and the server's
// layout buffer: nothing may crash or trip the sanitizers, and the only
// errors are the language's three abort-game errors.
#include <random>
#include <set>

#include "engine/foundation/common.h"
#include "tests/engine/client/screen/scr_hud_test_env.h"
#include "engine/client/net/cl_parse.h"

namespace {

using hudtest::Layout;

// Programs like the ones a game sends: status bars, scoreboards, a note.
const char* const kSeeds[] = {
    "yb -24 xv 0 hnum xv 50 pic 0 if 2 xv 100 anum 2 xv 150 pic 2 endif if 2 xv 160 wanum endif xv 350 cnum "
    "xv 400 pic 0 talk hire if 4 xv 200 rnum xv 250 pic 4 endif yb -50 if 17 xv 0 pic 7 xv 26 yb -42 "
    "stat_string 8 7 yb -50 endif if 9 xv 262 num 2 10 xv 296 pic 9 endif",
    "yb -24 xv 0 hnum frags talk hire bagcash teams \"Team one\" \"Team two\" xr -60 yt 2 tscore 1 tscore 2",
    "xv 0 yv 0 dmstr 773 \"Player          Score  Ping  Time\" yv 16 ds 999 0 10 20 30 yv 24 ds 990 1 5 50 "
    "900 yv 32 ds 909 999 1 2 3 yv 200 dmstr 999 \"Total\"",
    "client 0 32 0 5 30 12 client 160 32 1 7 999 3 ctf 0 64 2 3 1200 ctf 160 64 3 -4 5",
    "leader 0 xl 10 yt 10 picn /pics/h_bat.tga teampic 1 teampic 2",
    "picnote \"A note\" \"First line\nSecond line\nThird\"",
    "xv 32 yv 8 cstring \"centred\ntext\" cstring2 \"high\" string plain string2 bright",
};

const char* const kWords[] = {
    "xl", "xr", "xv", "yt", "yb", "yv", "xm", "ym", "pic", "leader", "ds", "dmstr", "teampic", "teams",
    "tscore", "bagcash", "client", "ctf", "picn", "picnote", "num", "hnum", "frags", "cnum", "hire", "talk",
    "anum", "wanum", "stat_string", "cstring", "string", "cstring2", "string2", "if", "endif", "\"", "//",
};

// All randomness comes from one mt19937, whose output the C++ standard fixes, and is cut down with
// a plain modulo instead of a library distribution, so a seed replays the same layouts with any
// standard library. Each draw moves the shared engine on: one more call to Below changes all the
// programs after it.
class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1. n must be above 0, which is why callers add 1 to a length that may be 0.
    int Below(int n) { return int(rng_() % uint32_t(n)); }

    std::string Number() {
        // Values on both sides of the limits the layout code checks: status indices end at 31,
        // client and picture numbers at 255, configstring indices at 3103. The 16-bit and 32-bit
        // ends are here too.
        static const int edges[] = {0, 1, -1, 2, 9, 31, 32, 99, 100, 255, 256, 999, 1000, 3103, 3104, 9999, 10000,
                                    32767, -32768, 65536, 2147483647};
        switch (Below(4)) {
            case 0: return std::to_string(edges[Below(int(std::size(edges)))]);
            case 1: return std::to_string(Below(40) - 4);
            case 2: return std::to_string(int32_t(rng_()));
            // Twenty nines do not fit even in 64 bits, so the number parser meets an overflow.
            default: return "99999999999999999999";
        }
    }

    std::string Word() {
        if (Below(3) == 0) return Number();
        return kWords[Below(int(std::size(kWords)))];
    }

    std::string Mutate(std::string text) {
        const int steps = 1 + Below(4);
        for (int i = 0; i < steps; ++i) {
            // Chosen anew for each edit, as the one before may have changed the length. It may
            // equal the length, which insert and resize accept but a write to text[at] does not,
            // hence the test in case 2.
            const size_t at = text.empty() ? 0 : size_t(Below(int(text.size()) + 1));
            switch (Below(6)) {
                case 0: text.insert(at, " " + Word() + " "); break;
                case 1: text.insert(at, " " + Number() + " "); break;
                case 2: if (!text.empty() && at < text.size()) text[at] = char(Below(256)); break;
                case 3: text.resize(at); break;
                case 4: text.insert(at, "\""); break;
                default: {
                    // A start equal to the length is allowed and gives an empty piece, and substr
                    // cuts the count at the end of the text. It returns a copy, so the text can be
                    // inserted into itself.
                    const size_t from = size_t(Below(int(text.size()) + 1));
                    text.insert(at, text.substr(from, size_t(Below(64))));
                    break;
                }
            }
        }
        return text;
    }

    std::string Program() {
        if (Below(4) == 0) {
            std::string text;
            const int words = Below(80);
            for (int i = 0; i < words; ++i) text += Word() + " ";
            return text;
        }
        return Mutate(kSeeds[Below(int(std::size(kSeeds)))]);
    }

    // Mixes zeros, small values and the full 16-bit range. A nonzero status 30 hides its own run
    // and eight more after it, so it has to be rare or few programs would draw.
    void RandomStats() {
        for (int i = 0; i < MAX_STATS; ++i) {
            int v = 0;
            switch (Below(4)) {
                case 0: v = 0; break;
                case 1: v = Below(120) - 5; break;
                case 2: v = Below(300); break;
                default: v = int16_t(rng_()); break;
            }
            cl.frame.player_state.stats[i] = int16_t(v);
        }
        // Mostly shown, so that the tokens run.
        if (Below(10) != 0) cl.frame.player_state.stats[30] = 0;
        // A nonzero status 9 starts the end fade, which stops the program before its first token.
        if (Below(4) != 0) cl.frame.player_state.stats[9] = 0;
        cl.time = int(rng_() & 0x7FFFFFFF);
        cl.frame.server_frame = int(rng_() & 0x7FFFFFFF);
        // From -20 to 279, past both ends of the client numbers 0 to 255.
        cl.player_number = Below(300) - 20;
        static const int sizes[][2] = {{640, 480}, {1280, 960}, {320, 240}, {1920, 1080}};
        const auto& s = sizes[Below(4)];
        video.width = s[0];
        video.height = s[1];
    }

    std::mt19937 rng_;
};

TEST_F(Layout, FiftyThousandRandomAndMutatedLayouts) {
    for (int i = 0; i < 16; ++i) {
        char info[64];
        // Every third player gets an info string without the backslash that normally ends the
        // name.
        snprintf(info, sizeof(info), i % 3 ? "Player%02d\\male_thug/001 001 001" : "NoBackslash%d", i);
        CL_StoreConfigString(CONFIG_PLAYERSKINS + i, info);
        CL_StoreConfigString(CONFIG_IMAGES + i, "/pics/h_bat.tga");
    }
    const std::set<std::string> errors = {"client >= MAX_CLIENTS", "Pic >= MAX_IMAGES", "Bad stat_string index"};
    Fuzz fuzz(20261214);
    int raised = 0;
    constexpr size_t kStatusBarBytes = size_t(CONFIG_STATUS_BAR_ROWS) * CONFIGSTRING_SIZE;
    char* status_bar = reinterpret_cast<char*>(cl.config_strings) + size_t(CONFIG_STATUS_BAR) * CONFIGSTRING_SIZE;
    for (int i = 0; i < 50000; ++i) {
        fuzz.RandomStats();
        const std::string program = fuzz.Program();
        try {
            if (i % 2 == 0) {
                // The server's buffer, filled to its last byte.
                memset(cl.layout, 'x', sizeof(cl.layout));
                // Copying by size keeps a zero byte put in by Mutate and the text behind it; a
                // program longer than the buffer is cut.
                memcpy(cl.layout, program.data(), std::min(program.size(), sizeof(cl.layout)));
                // Set after RandomStats, which would overwrite it. The server's layout runs only
                // while this value is set.
                cl.frame.player_state.stats[13] = 1;
                Scr_DrawServerLayout();
            } else {
                // The status-bar rows, with no terminator among them.
                memset(status_bar, ' ', kStatusBarBytes);
                memcpy(status_bar, program.data(), std::min(program.size(), kStatusBarBytes));
                Scr_DrawStatusBarLayout();
            }
        } catch (const ComError& e) {
            ++raised;
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_TRUE(errors.count(e.text)) << e.text << " from: " << program;
        }
        // Keeps the call log from growing through all 50,000 runs.
        if (i % 256 == 0) TakeLog();
    }
    // The seeds reach the checks: some runs must end in the errors.
    EXPECT_GT(raised, 0);
    EXPECT_LT(raised, 50000);
}

}  // namespace
