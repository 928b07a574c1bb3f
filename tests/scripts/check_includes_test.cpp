// The include check (scripts/check-includes): the source tree passes it, and
// in a scratch tree each kind of include that breaks the layering is named
// and fails the check while the includes the layers allow pass; so do a
// patch file outside the library's rooms, a number given to a flag word's
// name outside the word's home, and a number where such a word is used.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the include check as a child process and judges it by its exit status and the text it
// prints. Most tests are tables: a case writes one small source file into a fresh ScratchTree,
// RunCheck starts the script on that root, and the result must be status 0, or status 1 with a
// message that names the file or folder. The first test hands over the real source tree under
// BV_SOURCE_DIR instead. The source lines in the tables are plain text for the script to read;
// none of them is compiled here.
const fs::path kScript = fs::path(BV_SOURCE_DIR) / "scripts" / "check-includes";

// What one run left behind. The status stays -1 when there is no exit code to report, and since
// the tests expect only 0 or 1, such a run fails an allowed case and a refused one alike.
struct CheckResult {
    int status = -1;
    std::string output;
};

// Builds a shell command, reads its output to the end, then collects the exit code. A script the
// shell cannot start gives the shell's own code, such as 127 for one not found, which no test
// accepts as a pass or as a refusal.
CheckResult RunCheck(const fs::path& root) {
    // The quotes keep a path with spaces in one piece. Sending stderr into the same pipe means a
    // script that breaks down shows its error in the failure text, and also fails the tests that
    // expect no output.
    const std::string cmd = "'" + kScript.string() + "' '" + root.string() + "' 2>&1";
    CheckResult r;
    FILE* p = popen(cmd.c_str(), "r");
    // No child was started, so there is nothing to close; the caller sees status -1 and empty
    // output.
    if (!p) return r;
    // fgets takes at most 511 characters at a time. A longer line arrives in pieces, and appending
    // them restores it unchanged.
    char buf[512];
    while (fgets(buf, sizeof(buf), p)) r.output += buf;
    // Closing comes after the pipe has been read to its end: pclose waits for the child, and a
    // child still writing into a full pipe would never finish.
    const int status = pclose(p);
    // pclose returns a packed wait status, not the exit code itself, so it has to be unpacked
    // before it can be compared with 0 or 1. A child ended by a signal has no exit code and is
    // reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A source tree on disk that lives as long as the object. The process id in the name keeps test
// programs running side by side apart, but each object in one process uses the same folder, so
// only one may exist at a time: a second would wipe the first one's files when it is made.
struct ScratchTree {
    fs::path root;
    ScratchTree() {
        root = fs::temp_directory_path() / ("bv_check_includes_" + std::to_string(::getpid()));
        // A run that died before its destructor may have left a folder under the same process id;
        // its files would be checked along with the new case.
        fs::remove_all(root);
        // The game library's floors all exist, as in the real tree.
        for (const char* folder : {"base", "services", "physics", "text", "save", "combat", "items", "player",
                                   "characters", "world", "episodes", "level"})
            fs::create_directories(root / "game" / folder);
    }
    // Removing the tree here lets a loop declare a ScratchTree in its body and start each case
    // from an empty one.
    ~ScratchTree() { fs::remove_all(root); }
    // Creates the missing folders, then the file. The path must not begin with a slash, because
    // joining an absolute path would drop the root. An empty text still makes an empty file, which
    // the folder tests rely on.
    void Write(const std::string& relative, const std::string& text) const {
        fs::create_directories((root / relative).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the script can read the file.
        std::ofstream(root / relative) << text;
    }
};

// Guards the project itself: when somebody adds a forbidden include, this test fails and the
// script's own lines, streamed into the message, say where it is.
TEST(CheckIncludes, TheSourceTreeKeepsItsLayers) {
    const CheckResult r = RunCheck(BV_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
}

// Each case is a single file holding a single include line. The included headers are never written
// to the scratch tree, so an allowed case such as shared/a.h including shared/b.h also shows that
// the script goes by the path in the quotes and does not need the header to exist.
TEST(CheckIncludes, EachLayerIncludesOnlyItselfAndTheLayersBelow) {
    struct Case {
        const char* file;
        const char* line;
        bool allowed;
    };
    // The pairs that matter most are the same two places in both directions: patch/sound may
    // include patch/core, while patch/core may not include patch/sound. When a layer or room is
    // moved, both directions need their case changed.
    const Case cases[] = {
        {"shared/a.h", "#include \"shared/b.h\"", true},
        {"shared/a.h", "#include \"engine/foundation/common.h\"", false},
        {"shared/a.h", "#include \"neighbour.h\"", true},   // a bare name is the file's neighbour
        {"shared/a.h", "#include <engine/x.h>", true},       // only the project's quoted includes count
        {"platform/a.cpp", "#include \"shared/b.h\"", false},
        {"sys/a.cpp", "#include \"platform/b.h\"", false},
        {"engine/foundation/a.cpp", "#include \"sys/b.h\"", true},
        {"engine/foundation/a.cpp", "#include \"engine/server/sv.h\"", false},
        {"engine/foundation/a.cpp", "#include \"engine/client/client.h\"", false},
        {"engine/server/a.cpp", "#include \"engine/foundation/b.h\"", true},
        {"engine/server/a.cpp", "#include \"engine/client/client.h\"", false},
        {"engine/client/a.cpp", "#include \"engine/server/sv.h\"", false},
        // The client's rooms: devices; entities, view, effects; screen,
        // console, menus; the server's messages, key dispatch, the main frame.
        {"engine/client/menu/a.cpp", "#include \"engine/client/console/con.h\"", true},   // same floor
        {"engine/client/sound/a.cpp", "#include \"engine/client/client.h\"", true},        // the state records
        {"engine/client/sound/a.cpp", "#include \"engine/client/video/v.h\"", true},
        {"engine/client/sound/a.cpp", "#include \"engine/client/view/v.h\"", false},      // a floor up
        {"engine/client/sound/a.cpp", "#include \"engine/client/console/con.h\"", false},
        {"engine/client/video/a.cpp", "#include \"engine/client/console/con.h\"", false},
        {"engine/client/video/a.cpp", "#include \"engine/client/menu/m.h\"", false},
        {"engine/client/cinematic/a.cpp", "#include \"engine/client/screen/s.h\"", false},
        {"engine/client/effects/a.cpp", "  #  include \"engine/client/menu/m.h\"", false},
        {"engine/client/view/a.cpp", "#include \"engine/client/sound/s.h\"", true},        // a floor down
        {"engine/client/view/a.cpp", "#include \"engine/client/cl_main.h\"", false},      // the main frame's own
        {"engine/client/screen/a.cpp", "#include \"engine/client/view/v.h\"", true},
        {"engine/client/console/a.cpp", "#include \"engine/client/net/n.h\"", false},
        {"engine/client/menu/a.cpp", "#include \"engine/client/keys/k.h\"", false},
        {"engine/client/net/a.cpp", "#include \"engine/client/cl_main.h\"", true},
        {"engine/client/keys/a.cpp", "#include \"engine/client/menu/m.h\"", true},
        {"engine/client/a.cpp", "#include \"engine/client/keys/k.h\"", true},
        {"engine/main.cpp", "#include \"engine/server/sv.h\"", true},
        {"game/a.cpp", "#include \"engine/server/sv.h\"", false},
        {"renderer/gl/a.cpp", "#include \"shared/ref_api.h\"", true},
        {"renderer/gl/a.cpp", "#include \"engine/client/client.h\"", false},
        // The patch library never includes the engine; it reads the records
        // the patch record points to from shared/.
        {"patch/core/a.cpp", "#include \"shared/patch_layout.h\"", true},
        {"patch/core/a.cpp", "#include \"engine/patch_layout.h\"", false},
        {"patch/net/a.cpp", "#include \"engine/client/client.h\"", false},
        {"patch/render/a.h", "#include \"engine/foundation/limits.h\"", false},
        {"patch/net/a.cpp", "#include \"sys/winsock_api.h\"", true},
        // Its rooms: core; sound; net, client, screen, render.
        {"patch/sound/a.cpp", "#include \"patch/core/c.h\"", true},        // a floor down
        {"patch/client/a.cpp", "#include \"patch/sound/s.h\"", true},
        {"patch/screen/a.cpp", "#include \"patch/render/r.h\"", true},     // same floor
        {"patch/net/a.cpp", "#include \"patch/client/c.h\"", true},
        {"patch/core/a.cpp", "#include \"patch/sound/s.h\"", false},       // a floor up
        {"patch/core/a.h", "#include \"patch/net/n.h\"", false},
        {"patch/sound/a.cpp", "#include \"patch/screen/s.h\"", false},
        // The wiring starts every room and gathers their entries; nothing
        // below it, the ground floor's set-up included, reaches it or a room
        // above its own.
        {"patch/wiring/patch_setup.cpp", "#include \"patch/screen/s.h\"", true},
        {"patch/wiring/patch_entries.cpp", "#include \"patch/net/n.h\"", true},
        {"patch/wiring/patch_setup.h", "#include \"patch/core/c.h\"", true},
        {"patch/wiring/patch_setup.cpp", "#include \"engine/client/client.h\"", false},
        {"patch/core/patch_setup.cpp", "#include \"patch/screen/s.h\"", false},
        {"patch/core/patch_entries.cpp", "#include \"patch/net/n.h\"", false},
        {"patch/core/a.cpp", "#include \"patch/wiring/w.h\"", false},
        {"patch/render/a.cpp", "#include \"patch/wiring/w.h\"", false},
        {"tools/pak/a.cpp", "#include \"engine/foundation/files.h\"", true},
        {"tools/pak/a.cpp", "#include \"game/base/game.h\"", false},
        {"tools/nav/a.cpp", "#include \"game/base/game.h\"", true},
        {"tools/nav/a.cpp", "#include \"engine/server/sv.h\"", false},
        // The game library's floors.
        {"game/base/a.cpp", "#include \"game/physics/p.h\"", true},     // same floor
        {"game/base/a.cpp", "#include \"game/combat/c.h\"", false},     // a floor up
        {"game/combat/a.cpp", "#include \"game/text/t.h\"", true},      // a floor down
        {"game/items/a.cpp", "#include \"game/player/p.h\"", false},
        {"game/player/a.cpp", "#include \"game/items/i.h\"", true},
        {"game/player/a.cpp", "#include \"game/player/sub/p.h\"", true},
        {"game/player/a.cpp", "#include \"game/characters/c.h\"", false},  // a floor of folders alone
        {"game/episodes/a.cpp", "#include \"game/world/w.h\"", false},
        {"game/level/a.cpp", "#include \"game/episodes/e.h\"", true},
        {"game/services/a.h", "#include \"game/level/l.h\"", false},
        // The contracts of the floor of folders alone sit on that floor: the
        // floors below cannot name what they declare.
        {"game/base/a.h", "#include \"game/services/s.h\"", false},
        {"game/physics/a.cpp", "#include \"game/services/s.h\"", false},
        {"game/combat/a.cpp", "#include \"game/services/s.h\"", false},
        {"game/player/a.cpp", "#include \"game/services/s.h\"", true},
        {"game/episodes/a.h", "#include \"game/services/s.h\"", true},
        {"game/services/a.h", "#include \"game/items/i.h\"", true},
        {"game/services/a.h", "#include \"game/world/w.h\"", false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a forbidden include from an earlier case cannot make a
        // later, allowed one fail.
        ScratchTree tree;
        tree.Write(c.file, std::string(c.line) + "\n");
        const CheckResult r = RunCheck(tree.root);
        // Carries the case and the script's output into the failure message, since the loop would
        // otherwise not show which row went wrong.
        const std::string context = std::string(c.file) + ": " + c.line + "\n" + r.output;
        if (c.allowed) {
            // Passing means silence as well as status 0: a warning that did not change the exit
            // code would still fail here.
            EXPECT_EQ(r.status, 0) << context;
            EXPECT_EQ(r.output, "") << context;
        } else {
            EXPECT_EQ(r.status, 1) << context;
            // Only the start of the message is pinned, for example "game/base/a.cpp: includes ",
            // so the rest of the wording can change without touching the table. The file name in
            // it shows that the refusal concerns this file.
            EXPECT_NE(r.output.find(std::string(c.file) + ": includes "), std::string::npos) << context;
        }
    }
}

// A new folder under game must be given a floor in the script before it passes; otherwise its
// includes would have no floor to be judged by.
TEST(CheckIncludes, EveryGameFolderSitsOnAFloor) {
    ScratchTree tree;
    // The file is empty, so no include can be the cause of the failure; the folder's place alone
    // is.
    tree.Write("game/newfolder/a.cpp", "");
    const CheckResult r = RunCheck(tree.root);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("game/newfolder: a folder on no floor of the game library"), std::string::npos)
        << r.output;
}

// The same rule for the client: a folder under engine/client that the script does not know is an
// error even when its file is empty.
TEST(CheckIncludes, EveryClientFolderSitsInARoom) {
    ScratchTree tree;
    tree.Write("engine/client/newroom/a.cpp", "");
    const CheckResult r = RunCheck(tree.root);
    EXPECT_EQ(r.status, 1);
    // Searched for within the output rather than compared with the whole of it, so the test does
    // not depend on other lines the script may print.
    EXPECT_NE(r.output.find("engine/client/newroom: a folder in no room of the client"), std::string::npos)
        << r.output;
}

// Unlike the game and client checks, this message names the file and not its folder, because a
// file lying directly in patch, with no folder of its own, is refused too.
TEST(CheckIncludes, EveryPatchFileSitsInARoom) {
    struct Case {
        const char* file;
        bool in_room;
    };
    // The room is the first folder below patch, so patch/render/sub/a.h belongs to render, while
    // patch/newroom/a.h belongs to none.
    const Case cases[] = {
        {"patch/a.cpp", false},
        {"patch/newroom/a.h", false},
        {"patch/sound/a.cpp", true},
        {"patch/render/sub/a.h", true},
        {"patch/wiring/a.cpp", true},
    };
    for (const Case& c : cases) {
        ScratchTree tree;
        tree.Write(c.file, "");
        const CheckResult r = RunCheck(tree.root);
        const std::string message = std::string(c.file) + ": a file of the patch library in no room";
        // The files are empty, so a room file must give 0 and the others 1 on the strength of
        // their path alone.
        EXPECT_EQ(r.status, c.in_room ? 0 : 1) << c.file << "\n" << r.output;
        // Compares two truth values: the message must be there exactly when the file is in no
        // room. For patch/a.cpp both sides are true, for patch/sound/a.cpp both are false.
        EXPECT_EQ(r.output.find(message) != std::string::npos, !c.in_room) << c.file << "\n" << r.output;
    }
}

// The rule is about giving a number to a name that carries a flag word's prefix. Constants, enums
// and macros all count, and so does a number inside a cast. Building a new name out of existing
// flags, or comparing a masked value with 4, gives no such name a number and passes.
TEST(CheckIncludes, AFlagWordsNamesGetNumbersOnlyInItsHome) {
    struct Case {
        const char* file;
        const char* text;
        bool allowed;
    };
    // The same text can be right or wrong depending on the file: DF_NO_HEALTH = 0x1 passes in
    // shared/dm_flags.h and is refused in game/player/a.h. Test folders get no exception here, as
    // the a_test.cpp case shows.
    const Case cases[] = {
        {"game/base/ai_flags.h", "enum AIFLAG : int32_t { AIFLAG_SILENT = 0x4 };", true},
        {"game/characters/a.cpp", "constexpr int32_t AIFLAG_SILENT = 0x4;", false},
        {"game/characters/a.cpp", "constexpr int32_t AIFLAG_TALK = static_cast<int32_t>(0x80000000u);", false},
        {"game/episodes/a.h", "enum : int { AIFLAG_DONE = 2 };", false},
        {"engine/server/a.cpp", "#define AIFLAG_SILENT 4", false},
        {"tests/game/a_test.cpp", "constexpr int AIFLAG_SILENT = 4;", false},
        {"game/episodes/a.cpp", "constexpr int32_t RUN = AIFLAG_FAST_RUN | AIFLAG_SCRIPTED_GOAL;", true},
        {"game/episodes/a.cpp", "if ((ent->aiflags & AIFLAG_SILENT) == 4) {}", true},
        {"game/episodes/a.cpp", "ent->aiflags |= AIFLAG_SILENT;", true},
        // Every word's prefix has its home.
        {"shared/dm_flags.h", "enum DMFLAG : int { DF_NO_HEALTH = 0x1 };", true},
        {"game/player/a.h", "constexpr int DF_NO_HEALTH = 0x1;", false},
        {"engine/client/a.cpp", "constexpr int ERF_BEAM = 0x80;", false},
        {"patch/screen/a.h", "constexpr int ELF_BURNING = 1;", false},
        {"game/player/a.cpp", "constexpr int VRF_UNDERWATER = 1;", false},
        {"game/combat/a.cpp", "constexpr int svc_temp_entity = 4;", false},
        {"engine/client/a.h", "constexpr int EVENT_TELEPORT = 22;", false},
        {"tools/mapc/a.h", "inline constexpr int CONTENTS_SOLID = 0x1;", false},
        {"game/combat/a.cpp", "constexpr int SURF_GRENADE_STOP = 0x1000;", false},
    };
    for (const Case& c : cases) {
        ScratchTree tree;
        tree.Write(c.file, std::string(c.text) + "\n");
        const CheckResult r = RunCheck(tree.root);
        const std::string context = std::string(c.file) + ": " + c.text + "\n" + r.output;
        if (c.allowed) {
            EXPECT_EQ(r.status, 0) << context;
        } else {
            EXPECT_EQ(r.status, 1) << context;
            EXPECT_NE(r.output.find(std::string(c.file) + ":1: gives "), std::string::npos) << context;
        }
    }
}

// Where a flag word, a status slot, a sound channel or a trace mask is used,
// its value is one of its home's names: a number there fails the check, and
// so does a name some file gives a number, in every program's folder.
TEST(CheckIncludes, AWordIsUsedByItsHomesNames) {
    // The script has to follow a name back to its number: PUFFS is refused as an effects flag
    // because the same file defines it as 0x20, while EF_ROTATE, which the file does not define,
    // passes.
    struct Case {
        const char* file;
        const char* text;
        const char* what;   // what the check names, or nullptr when allowed
    };
    // Several rows guard against false alarms. Clearing effects with a plain 0 is allowed, though
    // 0 as a sound channel is not. The 3 in "n > 3" lies outside the dmflags test. In
    // entity_sound(Pick(a, 2), CHAN_AUTO, ...) the comma inside Pick must not shift the argument
    // count, or the 2 would be taken for the channel.
    const Case cases[] = {
        // Status slots.
        {"engine/client/a.cpp", "int f() { return cl.frame.player_state.stats[30]; }", "a status slot the number 30"},
        {"patch/screen/a.cpp", "constexpr int kStatNoLerp = 31;\nint f() { return ps.stats[kStatNoLerp]; }",
         "a status slot kStatNoLerp"},
        {"engine/client/a.cpp", "int f() { return ps.stats[STAT_CINEMATIC] + ps.stats[i]; }", nullptr},
        {"shared/a.h", "struct P { int16_t stats[MAX_STATS]; };", nullptr},
        // Effects, render, light and AI flags.
        {"game/world/a.cpp", "void f() { ent->s.effects |= 1; }", "an effects flag the number 1"},
        {"patch/screen/a.cpp", "constexpr int PUFFS = 0x20;\nbool f() { return to->effects & PUFFS; }",
         "an effects flag PUFFS"},
        {"game/world/a.cpp", "void f() { ent->s.effects = 0; ent->s.effects |= EF_ROTATE; }", nullptr},
        {"engine/client/a.cpp", "void f() { ex->ent.light_flags = 0x2000; }", "a light flag the number 0x2000"},
        {"game/world/a.cpp", "constexpr int32_t LIGHTFLAG_WALL = 0x200;\nvoid f() {\n  ent->s.light_flags |=\n"
                             "      LIGHTFLAG_WALL;\n}",
         "a light flag LIGHTFLAG_WALL"},
        {"game/player/a.cpp", "void f() { client->ps.render_flags &= ~1; }", "a render flag the number 1"},
        {"engine/client/a.cpp", "void f() { d.render_flags = cl.frame.player_state.render_flags | VRF_PAUSED; }",
         nullptr},
        {"game/world/a.cpp", "constexpr int AI_PUSHABLE = 0x400;\nvoid f() { ent->aiflags = AI_PUSHABLE; }",
         "an AI flag AI_PUSHABLE"},
        // dmflags.
        {"game/items/a.cpp", "bool f() { return G_DmFlags() & 0x100; }", "a dmflags bit the number 0x100"},
        {"game/player/a.cpp", "constexpr int kNoFalling = 0x8;\nbool f() { return dmflags & kNoFalling; }",
         "a dmflags bit kNoFalling"},
        {"game/player/a.cpp", "bool f() { return (dmflags & DF_NO_FALLING) && n > 3; }", nullptr},
        // Sound channels.
        {"game/world/a.cpp", "void f() { g_engine.entity_sound(self, 0, s, 1.0f, 1.0f, 0.0f); }",
         "a sound channel the number 0"},
        {"game/world/a.cpp", "void f() { g_engine.sound_at_origin(&o, self, 0, s, 1.0f, 0.0f, 0.0f); }",
         "a sound channel the number 0"},
        {"engine/client/a.cpp", "constexpr int kChannelWeapon = 1;\nvoid f() { S_QueueSound(nullptr, e, "
                                "kChannelWeapon, sfx, 1, 1, 0); }",
         "a sound channel kChannelWeapon"},
        {"game/world/a.cpp", "void f() { g_engine.entity_sound(Pick(a, 2), CHAN_AUTO, s, 1.0f, 1.0f, 0.0f); }",
         nullptr},
        // Trace masks.
        {"game/characters/a.cpp", "void f() { g_engine.trace_box(top, nullptr, nullptr, bottom, ent, 3); }",
         "a trace mask the number 3"},
        {"engine/client/a.cpp", "void f() {\n  constexpr int kPlayerSolid = 0x2010003;\n  CM_TraceBox(a, b, c, d, "
                                "0, kPlayerSolid);\n}",
         "a trace mask kPlayerSolid"},
        {"game/world/a.cpp", "void f() { ent->clip_mask = 0x2020003; }", "a trace mask the number 0x2020003"},
        {"tools/nav/a.cpp", "void f() { g_engine.trace_box(a, &m, &n, b, self, MASK_SHOT | CONTENTS_WATER); }",
         nullptr},
        // Text in quotes and comments is no code.
        {"game/world/a.cpp", "// ent->s.effects |= 1;\nconst char* t = \"stats[13]\";", nullptr},
        // Tests may pin the wire values.
        {"tests/engine/a_test.cpp", "void f() { ps.stats[16] = 5; }", nullptr},
    };
    for (const Case& c : cases) {
        ScratchTree tree;
        tree.Write(c.file, std::string(c.text) + "\n");
        const CheckResult r = RunCheck(tree.root);
        const std::string context = std::string(c.file) + ": " + c.text + "\n" + r.output;
        // A null pointer marks an allowed row, which must also be silent.
        if (!c.what) {
            EXPECT_EQ(r.status, 0) << context;
            EXPECT_EQ(r.output, "") << context;
        } else {
            EXPECT_EQ(r.status, 1) << context;
            EXPECT_NE(r.output.find(std::string(c.file) + ":"), std::string::npos) << context;
            // The text names both the kind of word and the value found, so for stats[30] it must
            // contain "gives a status slot the number 30". A refusal for some other reason does
            // not satisfy the case.
            EXPECT_NE(r.output.find(std::string("gives ") + c.what), std::string::npos) << context;
        }
    }
}

}  // namespace
