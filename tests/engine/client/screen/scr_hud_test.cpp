// The HUD pictures (digits and crosshair) and the name shown under the
// crosshair with its team colour.
#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

using scrtest::Lines;

class Hud : public scrtest::ClientScreen {
protected:
    // Puts a solid player entity into the current frame.
    void AddPlayer(int number, const Vector3& origin, const char* info) {
        EntityState& s = cl.parse_ring[size_t(cl.frame.first_entity + cl.frame.entity_count)];
        s = EntityState{};
        s.number = number;
        s.origin = origin;
        s.solid = 2 | (4 << 5) | (12 << 10);
        ++cl.frame.entity_count;
        Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + number - 1], info, CONFIGSTRING_SIZE);
    }
    // The label the renderer was asked for, as text, and its first call.
    std::pair<std::string, std::string> Label() {
        TakeLog();
        Scr_DrawCrosshairName();
        std::string text, first;
        for (const auto& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) != 3) continue;
            if (first.empty()) first = line;
            text += char(c);
        }
        return {text, first};
    }
};

TEST_F(Hud, DigitPicturesAndTheCrosshairPicture) {
    Cvar_SetString("crosshair", "2");
    Scr_RegisterHudPics();
    const Lines log = TakeLog();
    EXPECT_EQ(Count(log, "LoadPic "), HUD_DIGIT_ROWS * HUD_DIGIT_COLUMNS);
    EXPECT_EQ(log.front(), "LoadPic /pics/hud_0.tga none");
    EXPECT_EQ(Find(log, "LoadPic /pics/rrhud_-.tga"), HUD_DIGIT_ROWS * HUD_DIGIT_COLUMNS - 1);
    EXPECT_STREQ(scr_state.crosshair_pic, "ch2");
    EXPECT_EQ(scr_state.crosshair_width, 9);
    EXPECT_EQ(scr_state.crosshair_height, 7);

    // Out of range becomes 3; a picture the renderer does not know turns the crosshair off.
    for (const char* value : {"5", "-1"}) {
        SCOPED_TRACE(value);
        Cvar_SetString("crosshair", value);
        Scr_RegisterHudPics();
        EXPECT_STREQ(Cvar_String("crosshair"), "3");
        EXPECT_STREQ(scr_state.crosshair_pic, "");
    }

    // The view draws that picture (9 x 7) centred in its rectangle.
    Cvar_SetString("crosshair", "2");
    Scr_RegisterHudPics();
    cl.frame.player_state.stats[30] = 0;
    cl_view.def.x = 10;
    cl_view.def.y = 20;
    cl_view.def.width = 100;
    cl_view.def.height = 80;
    TakeLog();
    View_DrawCrosshair();
    const Lines drawn = TakeLog();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "DrawPic 55 56 ch2");
}

TEST_F(Hud, NameUnderTheCrosshairWithTeamColours) {
    MakeActive();
    cl.player_number = 0;   // we are entity 1
    cl_view.forward = {1, 0, 0};
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS], "Me\\male/001 001 002", CONFIGSTRING_SIZE);
    AddPlayer(2, {100, 0, 0}, "Bob\\male/001 001 002");

    auto [text, first] = Label();
    EXPECT_EQ(text, "( Bob )");
    EXPECT_EQ(first, "DrawCharScaled 285 448 40 0.5 0.5 0.5 1 1");   // 320 - 5 x 7, 480 - 32

    // Team play: the same team is green, another red.
    Str_Copy(cl.config_strings[CONFIG_STATUS_BAR], "xv 0 teams yv 0", CONFIGSTRING_SIZE);
    EXPECT_EQ(Label().second, "DrawCharScaled 285 448 40 0.3 0.8 0.3 1 1");
    // The tenth character after the '/' tells the team.
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + 1], "Bob\\male/001 001 012", CONFIGSTRING_SIZE);
    EXPECT_EQ(Label().second, "DrawCharScaled 285 448 40 0.8 0.3 0.3 1 1");
    // Info too short to hold a team: grey.
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + 1], "Bob\\male/0", CONFIGSTRING_SIZE);
    EXPECT_EQ(Label().second, "DrawCharScaled 285 448 40 0.5 0.5 0.5 1 1");
}

TEST_F(Hud, NoNameInTheseCases) {
    MakeActive();
    cl.player_number = 0;
    struct Case {
        const char* name;
        int number;
        Vector3 origin;
        const char* info;
        Vector3 forward;
    };
    const Case cases[] = {
        {"info without a backslash", 2, {100, 0, 0}, "Bob", {1, 0, 0}},
        {"empty player slot", 3, {100, 0, 0}, "", {1, 0, 0}},
        {"looking away", 2, {100, 0, 0}, "Bob\\x", {0, 1, 0}},
        {"too far", 2, {3000, 0, 0}, "Bob\\x", {1, 0, 0}},
        {"outside the narrow cone when far", 2, {600, 200, 0}, "Bob\\x", {1, 0, 0}},
        {"ourselves", 1, {100, 0, 0}, "Me\\x", {1, 0, 0}},
        {"not a player number", 300, {100, 0, 0}, "", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl.frame.entity_count = 0;
        cl_view.forward = c.forward;
        if (c.number <= MAX_PLAYERSKINS) {
            AddPlayer(c.number, c.origin, c.info);
        } else {
            EntityState& s = cl.parse_ring[0];
            s.number = c.number;
            s.origin = c.origin;
            s.solid = 1;
            cl.frame.entity_count = 1;
        }
        EXPECT_EQ(Label().first, "");
    }
}

}  // namespace
