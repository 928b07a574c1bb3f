// Server message dispatch with hand-made messages: every message kind, the
// level's server data and its game-folder check, configstrings by range,
// baselines, sounds and the precache sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/engine/client/sound/cd_test_env.h"
#include "tests/engine/client/cl_test_env.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/foundation/delta.h"
#include "tests/engine/client/sound/snd_watch.h"
#include "engine/client/net/cl_parse.h"

namespace {

using clenv::Has;
using clenv::Message;

// What the renderer stand-in was asked for.
struct Seen {
    // Names in the order of the loader calls, repeats included, so a test can check both what was
    // loaded and what came first.
    std::vector<std::string> models, pics, skins;
};
// At file scope because the recorders below are lambdas without captures. Each InstallRecorders
// call empties it.
Seen seen;

// A non-null handle for the tests to compare, not a real model, so nothing may read through it. It
// stays valid when `seen` is assigned anew, since the object keeps its address.
RefModel* const kModel = reinterpret_cast<RefModel*>(&seen.models);

// The newest console row that starts with `text`: 1 when its characters are
// stored highlighted, 0 when plain, -1 when no row holds it.
int ConsoleRowHighlight(const std::string& text) {
    // Goes back from the row being written through at most row_count rows. The cells are compared
    // as a prefix of text.size() characters, so the text must fit in one row.
    for (int line = con_state.write_line; line > con_state.write_line - con_state.row_count; --line) {
        const uint8_t* row = Con_RowText(line);
        bool plain = true, high = true;
        for (size_t i = 0; i < text.size(); ++i) {
            plain = plain && row[i] == uint8_t(text[i]);
            // A highlighted character is stored with the CON_HIGHLIGHT bit added, so each cell is
            // tested in both forms and the whole prefix must agree on one of them.
            high = high && row[i] == (uint8_t(text[i]) | CON_HIGHLIGHT);
        }
        if (plain || high) return high ? 1 : 0;
    }
    return -1;
}

// Called from SetUp and again by tests that reset the client halfway. The return type must be
// void, because ASSERT_TRUE leaves the function with a bare return.
void InstallRecorders() {
    seen = Seen{};
    // The screen's variables and the sound system over the sample sounds are
    // up; the light styles, the centre text and the waiting sounds start empty.
    static bool screen_started = false;
    // The static flag makes the screen start once per process, however many tests or table rows
    // come through here.
    if (!screen_started) {
        Scr_Startup();
        screen_started = true;
    }
    // A fixed start for the "hud steps" case, whose two svc_hud messages must lead from 2 to 1.
    // Without it the result would hang on what ran before.
    Cvar_SetString("scr_hud", "2");
    scr_state.center_text[0] = 0;
    CL_ClearLightStyles();
    ASSERT_TRUE(sndwatch::Restart());
    sndwatch::Clear();
    // Printed text reaches the console's ring as well as the test's record.
    con_state.row_width = -1;
    Con_FitToScreen();
    con_state.initialized = 1;
    // Prints go to both places because the tests look at both: clenv::console for the exact text,
    // the ring for the highlight of the stored characters.
    Com_Seams().con_add_text = [](const char* t) {
        clenv::Record(t);
        Con_AddText(t);
    };
    ref.LoadModel = [](const char* name) {
        seen.models.push_back(name);
        return kModel;
    };
    // Any non-null address will do as a picture handle; this one also differs from kModel.
    ref.LoadPic = [](const char* name) {
        seen.pics.push_back(name);
        return reinterpret_cast<RefImage*>(&seen.pics);
    };
    // Keeps the code alone. The model argument is dropped, so a test can't tell from the record
    // which model a skin was meant for.
    ref.LoadModelSkin = [](RefModel*, const char* code) { seen.skins.push_back(code); };
}

class ClParse : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        InstallRecorders();
        cls.state = CONN_CONNECTED;
    }
    // The server state outlives a single test. The protocol test sets it to 2, which would switch
    // off the version check for whatever ran next.
    void TearDown() override { Com_WriteServerState(0); }
};

Message Serverdata(int protocol, const std::string& game, int player, const std::string& level) {
    Message m;
    m.Byte(svc_serverdata).Long(protocol).Long(7).Byte(0).String(game).Short(player).String(level);
    return m;
}

// One table row per message. A row with error text needs no check and passes nullptr; a row with
// "" must have a check, since calling an empty std::function throws.
TEST_F(ClParse, EveryMessageKindIsDispatched) {
    struct Case {
        const char* name;
        Message msg;
        const char* error;                  // expected error text, "" for none
        std::function<bool()> check;        // state after the message
    };
    // The kind byte, then one 16-bit count per item with the low byte first. Item 200 is sent as
    // the bytes 200 and 0 and must read back as 200.
    std::vector<uint8_t> inventory{svc_inventory};
    for (int i = 0; i < MAX_INVENTORY; ++i) {
        inventory.push_back(static_cast<uint8_t>(i));
        inventory.push_back(0);
    }
    // Where a row ends in svc_nop, the parser must have used up exactly the payload before it.
    // Reading too little would make a payload byte the next message kind, and reading too much
    // would swallow the nop.
    const Case cases[] = {
        {"empty message", Message{}, "", [] { return true; }},
        {"nop", Message{}.Byte(svc_nop), "", [] { return true; }},
        {"kind 0", Message{}.Byte(svc_bad), "Illegible server message", nullptr},
        {"kind 25", Message{}.Byte(25), "Illegible server message", nullptr},
        {"kind 255", Message{}.Byte(255), "Illegible server message", nullptr},
        {"player info outside a frame", Message{}.Byte(svc_playerinfo), "Out of place frame data", nullptr},
        {"entities outside a frame", Message{}.Byte(svc_packetentities), "Out of place frame data", nullptr},
        {"reserved delta entities", Message{}.Byte(svc_deltapacketentities), "Out of place frame data", nullptr},
        {"muzzle flashes", Message{}.Byte(1).Short(3).Byte(2).Byte(2).Short(4).Byte(0).Byte(3).Short(5).Byte(1).Byte(8),
         "", [] { return true; }},
        {"temporary entity without payload", Message{}.Byte(svc_temp_entity).Byte(40).Byte(svc_nop), "",
         [] { return true; }},
        {"temporary entity with four shorts",
         Message{}.Byte(svc_temp_entity).Byte(37).Short(1).Short(2).Short(3).Short(10).Short(20).Short(30).Short(40)
             .Byte(svc_nop),
         "", [] { return true; }},
        {"temporary entity past the table", Message{}.Byte(svc_temp_entity).Byte(59), "CL_ParseTEnt: bad type",
         nullptr},
        {"layout", Message{}.Byte(svc_layout).String("xv 10 string hi"), "",
         [] { return std::string(cl.layout) == "xv 10 string hi"; }},
        {"layout is cut to its buffer", Message{}.Byte(svc_layout).String(std::string(1500, 'x')), "",
         [] { return strlen(cl.layout) == MAX_LAYOUT - 1; }},
        {"inventory", Message{inventory}, "", [] { return cl.inventory[0] == 0 && cl.inventory[200] == 200; }},
        {"hud steps", Message{}.Byte(svc_hud).Byte(svc_hud), "", [] { return Cvar_Value("scr_hud") == 1; }},
        {"disconnect", Message{}.Byte(svc_disconnect), "Server disconnected", nullptr},
        {"reconnect", Message{}.Byte(svc_reconnect), "",
         [] {
             // Unlike svc_disconnect in the row above, this ends without an error: the client
             // stays in the parser's hands and only its connection state goes back to connecting.
             return cls.state == CONN_CONNECTING && cls.connect_time == -99999 &&
                    Has(clenv::console, "Server disconnected, reconnecting\n");
         }},
        {"chat print", Message{}.Byte(svc_print).Byte(3).String("bob: hi\n"), "",
         [] {
             // Level 3 is chat: it registers the talk sound and stores the row highlighted. The
             // mask must be back at 0 afterwards, or later plain prints would be highlighted too.
             return Has(clenv::console, "bob: hi\n") && sndwatch::Registered("misc/talk.wav") &&
                    ConsoleRowHighlight("bob: hi") == 1 && con_state.colour_mask == 0;
         }},
        {"plain print", Message{}.Byte(svc_print).Byte(2).String("note\n"), "",
         [] { return Has(clenv::console, "note\n") && !sndwatch::Registered("misc/talk.wav") &&
                    ConsoleRowHighlight("note") == 0; }},
        {"print cut short", Message{}.Byte(svc_print), "Bad server message", nullptr},
        {"centre print", Message{}.Byte(svc_centerprint).String("Go!"), "", [] { return std::string(scr_state.center_text) == "Go!"; }},
        {"configstring", Message{}.Byte(svc_configstring).Short(CONFIG_GENERAL + 3).String("hello"), "",
         [] { return std::string(cl.config_strings[CONFIG_GENERAL + 3]) == "hello"; }},
        {"configstring past the table", Message{}.Byte(svc_configstring).Short(MAX_CONFIGSTRINGS).String("x"),
         "configstring > MAX_CONFIGSTRINGS", nullptr},
        {"negative configstring", Message{}.Byte(svc_configstring).Short(-1).String("x"),
         "configstring > MAX_CONFIGSTRINGS", nullptr},
        {"configstring cut short", Message{}.Byte(svc_configstring).Short(5), "Bad server message", nullptr},
        {"refused download", Message{}.Byte(svc_download).Short(-1).Byte(0).Byte(svc_nop), "", [] { return true; }},
        {"download block", Message{}.Byte(svc_download).Short(2).Byte(50).Byte('a').Byte('b').Byte(svc_nop), "",
         [] { return true; }},
        {"refused chunk", Message{}.Byte(svc_pushdownload).Short(-1).Byte(0).Byte(svc_nop), "", [] { return true; }},
        {"chunk", Message{}.Byte(svc_pushdownload).Short(2).Long(2).Long(9).Long(0).Byte('a').Byte('b').Byte(svc_nop),
         "", [] { return true; }},
        {"configstring table",
         Message{}.Byte(svc_configstring_pointer).Short(2).Short(5).String("five").Short(CONFIG_LIGHTSTYLES + 2)
             .String("m"),
         "",
         [] {
             // The message holds a count and then index and string pairs. The light style shows
             // that an entry of the table takes effect like a single configstring: "m" gives a
             // style of length 1.
             return std::string(cl.config_strings[5]) == "five" && cl_lights.styles[2].length == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a fresh client, so an error or a changed variable can't reach the
        // next one. The connection state is set after the reset, in the same order as in SetUp.
        clenv::ResetClient();
        InstallRecorders();
        cls.state = CONN_CONNECTED;
        const std::string error = clenv::ParseError(c.msg.bytes);
        if (c.error[0]) {
            // A substring is enough here, as the error text may carry more than the part listed in
            // the table.
            EXPECT_TRUE(Has(error, c.error)) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(c.check());
        }
    }
}

TEST_F(ClParse, DisconnectIsTheDisconnectLevel) {
    // Starts at a level neither message gives, so the first check fails if the level is never
    // written. The second call must then replace ERROR_DISCONNECT.
    ERROR_LEVEL level = ERROR_FATAL;
    clenv::ParseError(Message{}.Byte(svc_disconnect).bytes, &level);
    EXPECT_EQ(level, ERROR_DISCONNECT);
    clenv::ParseError(Message{}.Byte(0).bytes, &level);
    EXPECT_EQ(level, ERROR_ABORT_GAME);
}

TEST_F(ClParse, ServerCommandTextRunsOnlyWhatAServerMaySend) {
    clenv::Developer(true);
    // One text with three commands, parted by a newline and a semicolon. Each is judged on its own
    // while the message is parsed, so the refusals are already printed before the command buffer
    // runs.
    clenv::Parse(Message{}.Byte(svc_stufftext).String("cmd configstrings 7 0\nbind x quit;set rcon_password x\n").bytes);
    EXPECT_TRUE(Has(clenv::console, "stufftext refused: bind x quit"));
    EXPECT_TRUE(Has(clenv::console, "stufftext refused: set rcon_password x"));
    // The allowed line went to the reliable buffer through "cmd" once the buffer ran.
    cls.channel.message.cur_size = 0;
    Cbuf_ExecuteAll();
    SizeBuffer& m = cls.channel.message;
    ASSERT_GT(m.cur_size, 1);
    EXPECT_EQ(m.data[0], CLMSG_STRINGCMD);
    // The string follows the one-byte kind and ends at its zero byte. The leading "cmd" is gone:
    // it forwards its arguments and isn't sent itself.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data + 1)), "configstrings 7 0");
}

TEST_F(ClParse, ServerDataStartsTheLevel) {
    // Leftovers of an earlier level, planted so that the checks below can see them cleared.
    cl.config_strings[5][0] = 'x';
    cl.refresh_prepared = 1;
    clenv::Parse(Serverdata(PROTOCOL_VERSION, "main", 3, "The Docks").bytes);
    // Server data alone doesn't make the client active; it stays connected while the level is
    // still being set up.
    EXPECT_EQ(cls.state, CONN_CONNECTED);
    EXPECT_EQ(cl.server_count, 7);
    EXPECT_EQ(cl.player_number, 3);
    EXPECT_EQ(cl.config_strings[5][0], 0);   // the level state was cleared
    EXPECT_EQ(cl.refresh_prepared, 0);
    EXPECT_STREQ(Cvar_String("game"), "main");
    EXPECT_TRUE(Has(clenv::console, "\x02The Docks\n"));
    // The divider before the level name: 35 middle characters between two end pieces, 37 in all.
    EXPECT_TRUE(Has(clenv::console, "\n\n\x1D" + std::string(35, '\x1E') + "\x1F\n\n"));

    // A cinematic level has no player.
    clenv::Parse(Serverdata(PROTOCOL_VERSION, "", -1, "no_such_video.cin").bytes);
    // Without the video the server is asked for the next level at once.
    const SizeBuffer& reliable = cls.channel.message;
    // The string is built with an explicit length because the buffer holds kind bytes and zeros; a
    // plain C string would end at the first zero. The 7 is the server count from Serverdata.
    EXPECT_TRUE(Has(std::string(reinterpret_cast<const char*>(reliable.data), size_t(reliable.cur_size)),
                    "nextserver 7\n"));
    EXPECT_EQ(cl.cinematic_time, 0);
    EXPECT_STREQ(Cvar_String("game"), "");
}

TEST_F(ClParse, ServerDataProtocolIsCheckedOnlyForRemoteServers) {
    // No server runs in this process here, so 31 against the client's own 32 is refused.
    EXPECT_TRUE(Has(clenv::ParseError(Serverdata(31, "", 0, "x").bytes), "Server returned version 31, not 32"));
    // With a non-zero local server state the same message passes, and the client takes over the
    // server's number instead of its own.
    Com_WriteServerState(2);
    EXPECT_EQ(clenv::ParseError(Serverdata(31, "", 0, "x").bytes), "");
    EXPECT_EQ(cls.server_protocol, 31);
}

TEST_F(ClParse, ServerDataGameFolderMustBeOnePlainName) {
    struct Case {
        const char* folder;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},         {"main", true},    {"my_mod-2", true}, {"..", false},
        {"../etc", false},  {"a/b", false},    {"a\\b", false},    {"c:", false},
        {"two words", false}, {"tab\t", false}, {".hidden", false}, {"\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // A known value before each row, so that a refused folder can be shown to leave the
        // variable untouched. The check therefore has to come before the variable is set.
        Cvar_SetForced("game", "before");
        const std::string error = clenv::ParseError(Serverdata(PROTOCOL_VERSION, c.folder, 0, "lvl").bytes);
        EXPECT_EQ(error.empty(), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_TRUE(Has(error, "bad game folder"));
            EXPECT_STREQ(Cvar_String("game"), "before");
        }
        // The message path and the bare check must agree on every name. Empty is accepted, while
        // separators, a colon, a leading dot, blanks and control characters are not.
        EXPECT_EQ(CL_GameFolderSafe(c.folder), c.accepted);
    }
}

TEST_F(ClParse, ConfigStringsTakeEffectByRange) {
    cdenv::Disc disc;
    disc.Track(4, cdenv::Wav(22050));
    // The disc and its track 4 must exist before the audio starts, or the later "4" would have
    // nothing to play.
    ASSERT_EQ(CDAudio_Init(), 0);
    auto send = [](int index, const std::string& text) {
        clenv::Parse(Message{}.Byte(svc_configstring).Short(index).String(text).bytes);
    };
    // Before the level is prepared only light styles, flares and light sources act.
    send(CONFIG_CD_TRACK, "4");
    send(CONFIG_MODELS + 2, "models/box.mdx");
    send(CONFIG_SOUNDS + 1, "world/hum.wav");
    send(CONFIG_IMAGES + 1, "pics/i.tga");
    send(CONFIG_PLAYERSKINS + 1, "bob\\male_thug/001 001 001");
    send(CONFIG_LIGHTSTYLES + 9, "abc");
    // The strings are stored by now, but nothing was played, loaded or registered for them.
    EXPECT_TRUE(!cdaudio.playing && seen.models.empty() && !cl.sound_precache[1] && seen.pics.empty() &&
                !CL_ClientInfo(1)->name[0]);
    EXPECT_EQ(cl_lights.styles[9].length, 3);

    // From here on the same strings act at once. They are sent again because setting the flag
    // doesn't replay those already stored.
    cl.refresh_prepared = 1;
    send(CONFIG_CD_TRACK, "4");
    send(CONFIG_MODELS + 2, "models/box.mdx");
    send(CONFIG_SOUNDS + 1, "world/hum.wav");
    send(CONFIG_IMAGES + 1, "pics/i.tga");
    send(CONFIG_PLAYERSKINS + 1, "bob\\male_thug/001 001 001");
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(cdaudio.play_track, 4);
    // The model, then the player's models.
    ASSERT_FALSE(seen.models.empty());
    // Only the first entry is fixed: the player string sent last adds its own models behind it.
    EXPECT_EQ(seen.models[0], "models/box.mdx");
    EXPECT_EQ(cl.model_draw[2], kModel);
    // A model from a file has something to draw but no part of the map to clip against.
    EXPECT_EQ(cl.model_clip[2], nullptr);
    ASSERT_NE(cl.sound_precache[1], nullptr);
    EXPECT_STREQ(cl.sound_precache[1]->name, "world/hum.wav");
    EXPECT_EQ(seen.pics, std::vector<std::string>{"pics/i.tga"});
    // The name is the part before the backslash; the model and skin codes follow it.
    EXPECT_STREQ(CL_ClientInfo(1)->name, "bob");
    // Stored only.
    send(CONFIG_ITEMS + 1, "item");
    send(CONFIG_GENERAL, "general");
    EXPECT_STREQ(cl.config_strings[CONFIG_ITEMS + 1], "item");
}

TEST_F(ClParse, SkinListUpdatesReadTheirLengthOnceThePreparedLevelRuns) {
    auto send = [](const std::string& row, int length, bool with_byte) {
        Message m;
        m.Byte(svc_configstring).Short(CONFIG_STRINGPOOLS + 4).String(row);
        // The nop behind the optional byte shows whether it was read. An unread length of 3 would
        // be taken for a message kind, and a length read where none was sent would swallow the
        // nop.
        if (with_byte) m.Byte(length);
        m.Byte(svc_nop);
        return clenv::ParseError(m.bytes);
    };
    // The sign-on copies carry no length byte and are only stored.
    EXPECT_EQ(send("001002", 3, false), "");
    EXPECT_TRUE(seen.skins.empty());

    cl.refresh_prepared = 1;
    EXPECT_EQ(send("001002", 3, true), "");
    // The row "001002" with length 3 loads only its second code, 002, and that code's p1 and p2
    // variants; 001 isn't loaded again.
    EXPECT_EQ(seen.skins, (std::vector<std::string>{"002", "002p1", "002p2"}));
    // Lengths that give no whole code are ignored.
    for (int bad : {0, 32, 7}) {
        SCOPED_TRACE(bad);
        seen.skins.clear();
        // A useless length is still read from the message, so what follows it parses without
        // error.
        EXPECT_EQ(send("001002", bad, true), "");
        EXPECT_TRUE(seen.skins.empty());
    }
}

TEST_F(ClParse, FlaresAndLightSources) {
    auto send = [](int index, const std::string& text) {
        clenv::Parse(Message{}.Byte(svc_configstring).Short(index).String(text).bytes);
    };
    send(CONFIG_FLARES + 5, "259 2 1.5 -2 3 40");
    // The count is the index plus one: slot 5 gives 6. The style 259 doesn't fit a byte and wraps
    // to 259 - 256 = 3.
    EXPECT_EQ(cl.flare_count, 6);
    EXPECT_EQ(cl.flares[5].style, 3);   // kept as a byte
    EXPECT_EQ(cl.flares[5].kind, 2);
    EXPECT_FLOAT_EQ(cl.flares[5].values[1], -2.0f);
    send(CONFIG_FLARES + 2, "1 0 0 0 0 8");
    EXPECT_EQ(cl.flare_count, 3);   // the last written slot sets the count

    // Light sources take the next record whatever their index.
    send(CONFIG_LIGHTSOURCES + 40, "10 20 30 1.0 0.5 0.2 300 4");
    send(CONFIG_LIGHTSOURCES + 3, "-5 0 0 0.1 0.1 0.1 100 0");
    send(CONFIG_LIGHTSOURCES + 40, "1 1 1 1 1 1 1 1");
    // Indices 40, 3 and 40 fill records 0, 1 and 2. Sending index 40 twice adds a record and
    // doesn't replace the first.
    ASSERT_EQ(cl.light_source_count, 3);
    EXPECT_FLOAT_EQ(cl.light_sources[0].values[2], 30.0f);
    EXPECT_FLOAT_EQ(cl.light_sources[0].value, 300.0f);
    EXPECT_EQ(cl.light_sources[0].style, 4);
    EXPECT_FLOAT_EQ(cl.light_sources[1].values[0], -5.0f);

    // A full table takes no more.
    cl.light_source_count = MAX_CLIENT_LIGHT_SOURCES;
    send(CONFIG_LIGHTSOURCES, "7 7 7 1 1 1 1 1");
    EXPECT_EQ(cl.light_source_count, MAX_CLIENT_LIGHT_SOURCES);
}

TEST_F(ClParse, LongConfigStringsRunOnButStayInTheTable) {
    const std::string bar(100, 'b');
    clenv::Parse(Message{}.Byte(svc_configstring).Short(CONFIG_STATUS_BAR).String(bar).bytes);
    EXPECT_EQ(std::string(cl.config_strings[CONFIG_STATUS_BAR]), bar);
    // A slot holds 64 characters, so the text runs on into the next one, which starts at character
    // 64 and shows the remaining 100 - 64 = 36.
    EXPECT_EQ(std::string(cl.config_strings[CONFIG_STATUS_BAR + 1]), std::string(36, 'b'));

    clenv::Parse(Message{}.Byte(svc_configstring).Short(MAX_CONFIGSTRINGS - 1).String(bar).bytes);
    // The last slot has no neighbour to run into, so the text is cut to 63 characters and a
    // closing zero.
    EXPECT_EQ(std::string(cl.config_strings[MAX_CONFIGSTRINGS - 1]), std::string(CONFIGSTRING_SIZE - 1, 'b'));
}

TEST_F(ClParse, BaselinesComeFromTheServersDelta) {
    EntityState base{};
    base.number = 300;
    base.model_index = 12;
    base.origin = {8, -16, 24};
    base.frame = 3;
    uint8_t storage[256];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    static const EntityState kZero{};
    // Written against an all-zero state, so the message carries only the fields that differ from
    // zero and the reader must start from zero as well.
    Msg_WriteDeltaEntity(&kZero, &base, &buf, true, true, false, DELTA_REVISION_BASELINE);
    clenv::Parse(Message{}.Byte(svc_spawnbaseline).Append(buf).bytes);
    const EntityState& got = cl_entities[300].baseline;
    EXPECT_EQ(got.number, 300);
    EXPECT_EQ(got.model_index, 12);
    EXPECT_EQ(got.frame, 3);
    EXPECT_EQ(got.origin, base.origin);

    // Numbers past the entity table are refused.
    const std::string error = clenv::ParseError(
        Message{}.Byte(svc_spawnbaseline).Byte(0x80).Byte(U_NUMBER16 >> 8).Short(MAX_EDICTS).bytes);
    // The header is made by hand: the 0x80 in the first byte announces a second flag byte, and
    // that one says the number is 16 bits wide. MAX_EDICTS is the first number past the table.
    EXPECT_TRUE(Has(error, "bad number")) << error;
}

TEST_F(ClParse, SoundsReadEveryFieldTheFlagsAnnounce) {
    // Sounds are sent by index, so index 3 needs a handle before the message can queue anything.
    cl.sound_precache[3] = S_RegisterSfx("misc/tele1.wav");
    Message m;
    // The flags announce volume, attenuation, offset, entity and position, and the fields follow
    // in that order after the sound index. 255 gives volume 1.0, 128 / 64 gives attenuation 2.0
    // and 50 thousandths give an offset of 0.05 seconds.
    m.Byte(svc_sound).Byte(0x01 | 0x02 | 0x10 | 0x08 | 0x04).Byte(3).Byte(255).Byte(128).Byte(50);
    // Entity and channel share one short: (7 << 3) | 2 = 58, where 58 >> 3 is 7 and 58 & 7 is 2.
    // Coordinates are in eighths, so 8, 16 and 24 become 1, 2 and 3.
    m.Short((7 << 3) | 2).Short(8).Short(16).Short(24);
    clenv::Parse(m.bytes);
    std::vector<sndwatch::Queued> waiting = sndwatch::Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].name, "misc/tele1.wav");
    EXPECT_EQ(waiting[0].entity, 7);
    EXPECT_EQ(waiting[0].channel, 2);
    EXPECT_TRUE(waiting[0].positioned);
    EXPECT_EQ(waiting[0].origin, (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(waiting[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(waiting[0].attenuation, 2.0f);
    EXPECT_NEAR(waiting[0].offset, 0.05f, 1e-3);

    // Without a handle nothing plays; an entity past the table is refused.
    clenv::Parse(Message{}.Byte(svc_sound).Byte(0x20).Byte(4).Byte(64).bytes);
    // The count still stands at the one sound from before. The byte announced by flag 0x20 must be
    // read even so, or 64 would be taken for the next message kind.
    EXPECT_EQ(sndwatch::Waiting().size(), 1u);
    const std::string error =
        clenv::ParseError(Message{}.Byte(svc_sound).Byte(0x08).Byte(3).Short(MAX_EDICTS << 3).bytes);
    // 2048 << 3 is 16384, which still fits a signed short, so the entity arrives as 2048, one past
    // the last valid number.
    EXPECT_TRUE(Has(error, "CL_ParseStartSoundPacket: ent = 2048")) << error;
}

// The string command the client wrote since the last call ("" for none).
std::string TakeCommand() {
    SizeBuffer& m = cls.channel.message;
    const std::string all(reinterpret_cast<const char*>(m.data), size_t(m.cur_size));
    SZ_Reset(&m);
    if (all.size() < 2 || uint8_t(all[0]) != CLMSG_STRINGCMD) return "";
    return std::string(all.c_str() + 1);
}

// Runs the precache walk to its end: each stop asks for one missing file,
// and the walk goes on past it at the next call. Gives the commands in order.
std::vector<std::string> WalkPrecache(const char* command) {
    SZ_Reset(&cls.channel.message);
    Cmd_ExecuteLine(command);
    std::vector<std::string> sent;
    // The limit of 64 stops a walk that keeps asking without ever reaching "begin". A step that
    // sends nothing ends it as well.
    for (std::string text = TakeCommand(); !text.empty() && sent.size() < 64; text = TakeCommand()) {
        sent.push_back(text);
        // With position 0, rfind tests only whether the text starts with the word.
        if (text.rfind("begin", 0) == 0) break;
        CL_RequestNextDownload();
    }
    return sent;
}

TEST_F(ClParse, PrecacheAsksForMissingFilesInOrder) {
    Cvar_SetForced("allow_download_players", "1");
    unsigned checksum = 0;
    ASSERT_NE(CMod_LoadBrushModel("maps/box_room.bsp", 0, &checksum), nullptr);
    // The checksum is unsigned but printed as a signed number, so large values appear negative. It
    // has to match the local map, or the walk ends in an error.
    snprintf(cl.config_strings[CONFIG_MAP_CHECKSUM], CONFIGSTRING_SIZE, "%i", static_cast<int>(checksum));
    Str_Copy(cl.config_strings[CONFIG_MODELS + 1], "maps/box_room.bsp", CONFIGSTRING_SIZE);   // at hand
    Str_Copy(cl.config_strings[CONFIG_MODELS + 2], "#w_gun.mdx", CONFIGSTRING_SIZE);   // a view weapon: not a file
    Str_Copy(cl.config_strings[CONFIG_MODELS + 3], "models/crate.mdx", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_SOUNDS + 1], "world/hum.wav", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_SOUNDS + 2], "*pain.wav", CONFIGSTRING_SIZE);   // the player's own
    Str_Copy(cl.config_strings[CONFIG_IMAGES + 1], "face", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + 2], "bob\\male_nobody/001 002 003", CONFIGSTRING_SIZE);
    const std::vector<std::string> sent = WalkPrecache("precache 9");
    // Sounds and pictures by the files they stand for; then the player's
    // model files and the skins its skin names; then any texture of the map
    // not at hand; then the level begins.
    ASSERT_GE(sent.size(), 18u);
    EXPECT_EQ(sent[0], "download models/crate.mdx");
    EXPECT_EQ(sent[1], "download sound/world/hum.wav");
    EXPECT_EQ(sent[2], "download pics/face.pcx");
    EXPECT_EQ(sent[3], "download players/male_nobody/head.mdx");
    EXPECT_EQ(sent[4], "download players/male_nobody/legs.mdx");
    // The three codes of "001 002 003" name the head, body and legs skins in that order.
    EXPECT_EQ(sent[14], "download players/male_nobody/head_001.tga");
    EXPECT_EQ(sent[15], "download players/male_nobody/body_002.tga");
    EXPECT_EQ(sent[16], "download players/male_nobody/legs_003.tga");
    // From 17 up to the entry before the last; the bound leaves out "begin". With no texture
    // missing the loop doesn't run.
    for (size_t i = 17; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i].rfind("download textures/", 0), 0u) << sent[i];
    EXPECT_EQ(sent.back(), "begin 9\n");

    // Without player downloads the player's files are not asked for.
    Cvar_SetForced("allow_download_players", "0");
    // Clears the files that were missing in the first walk, leaving the map and the player's
    // string. The player's files must now stay out because of the variable alone.
    cl.config_strings[CONFIG_MODELS + 3][0] = 0;
    cl.config_strings[CONFIG_SOUNDS + 1][0] = 0;
    cl.config_strings[CONFIG_IMAGES + 1][0] = 0;
    for (const std::string& text : WalkPrecache("precache 9")) {
        EXPECT_EQ(text.find("maps/"), std::string::npos) << text;
        EXPECT_EQ(text.find("players/"), std::string::npos) << text;
    }
}

TEST_F(ClParse, PrecacheEndsWithBeginAndChecksTheMap) {
    unsigned checksum = 0;
    ASSERT_NE(CMod_LoadBrushModel("maps/box_room.bsp", 0, &checksum), nullptr);
    Str_Copy(cl.config_strings[CONFIG_MODELS + 1], "maps/box_room.bsp", CONFIGSTRING_SIZE);
    snprintf(cl.config_strings[CONFIG_MAP_CHECKSUM], CONFIGSTRING_SIZE, "%i", static_cast<int>(checksum));
    const std::vector<std::string> sent = WalkPrecache("precache 9");
    // Every file is at hand (the map's textures are the sample game's): the level begins.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "begin 9\n");
    // The view prepared the level: the map went to the renderer.
    EXPECT_TRUE(cl.refresh_prepared);
    // The map is the first model after the effects' own (the gibs).
    const auto first = std::find_if(seen.models.begin(), seen.models.end(), [](const std::string& m) {
        return m.rfind("models/props/gibs/", 0) != 0;
    });
    ASSERT_NE(first, seen.models.end());
    EXPECT_EQ(*first, "maps/box_room.bsp");

    // Another build of the map is refused.
    clenv::ResetClient();
    InstallRecorders();
    cls.state = CONN_CONNECTED;
    Str_Copy(cl.config_strings[CONFIG_MODELS + 1], "maps/box_room.bsp", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_MAP_CHECKSUM], "12345", CONFIGSTRING_SIZE);
    try {
        // The map is at hand, so no download comes first and the checksum is compared within this
        // one call. The error passes straight through the command, so it is caught here.
        Cmd_ExecuteLine("precache 9");
        ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
        EXPECT_TRUE(Has(e.what(), "Local map version differs from server")) << e.what();
    }
}

}  // namespace
