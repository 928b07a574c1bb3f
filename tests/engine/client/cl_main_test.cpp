// The client frame: when it waits (signing on, the frame cap, the rate of a
// remote server, time demos), the frame clock, and the seams it fills.
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/console/console.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "engine/client/cl_main.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/video/vid.h"

namespace {

uint32_t g_clock = 100000;
uint32_t TestClock() { return g_clock; }

class ClMain : public ::testing::Test {
protected:
    void SetUp() override {
        Sys_SetClock(TestClock);
        clenv::Start();
        Com_WriteServerState(0);
    }
    void TearDown() override {
        Com_WriteServerState(0);
        Sys_SetClock(nullptr);
    }
    // Runs the calls and counts the frames that were not held back.
    static int Frames(int calls, int msec) {
        const int before = cls.frame_count;
        for (int i = 0; i < calls; ++i) {
            g_clock += static_cast<uint32_t>(msec);
            CL_RunFrame(msec);
        }
        return cls.frame_count - before;
    }
};

TEST_F(ClMain, FramesWaitAsTheConnectionAsks) {
    struct Case {
        const char* name;
        CONNECTION_STATE state;
        bool local_server;
        const char* timedemo;
        const char* maxfps;
        const char* rate;
        int calls, msec, frames;
    };
    const Case cases[] = {
        {"signing on: every 100 ms", CONN_CONNECTED, true, "0", "1000", "25000", 10, 30, 2},
        {"time demo: no waiting at all", CONN_CONNECTED, true, "1", "10", "100", 10, 1, 10},
        {"frame cap", CONN_ACTIVE, true, "0", "50", "25000", 10, 10, 5},
        {"remote server at rate 4000: 27 ms", CONN_ACTIVE, false, "0", "1000", "4000", 9, 10, 3},
        {"remote server at 15000 or more: no rate wait", CONN_ACTIVE, false, "0", "1000", "15000", 9, 10, 9},
        {"zero rate and zero cap do not divide by zero", CONN_ACTIVE, false, "0", "0", "0", 10, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clenv::ResetClient();
        Com_WriteServerState(c.local_server ? 2 : 0);
        Cvar_SetForced("timedemo", c.timedemo);
        Cvar_SetForced("cl_maxfps", c.maxfps);
        Cvar_SetForced("rate", c.rate);
        // Start from an empty accumulator.
        Cvar_SetForced("timedemo", "1");
        CL_RunFrame(0);
        Cvar_SetForced("timedemo", c.timedemo);
        cls.state = c.state;
        EXPECT_EQ(Frames(c.calls, c.msec), c.frames);
    }
    Cvar_SetForced("timedemo", "0");
}

// A chunked download paces the frames by the rate once it runs (its file
// open and its chunk table made by the first chunk); a request still waiting
// for its first chunk is signing on like any other.
TEST_F(ClMain, AChunkedDownloadPacesFramesOnceItRuns) {
    struct Case {
        const char* name;
        bool running;
        int frames;
    } cases[] = {
        {"requested, no chunk yet: every 100 ms", false, 2},
        {"running at rate 4000: every 50 ms", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clenv::ResetClient();
        Com_WriteServerState(2);
        Cvar_SetForced("cl_maxfps", "1000");
        Cvar_SetForced("rate", "4000");
        Cvar_SetForced("timedemo", "1");
        CL_RunFrame(0);
        Cvar_SetForced("timedemo", "0");
        CL_AbandonDownload();
        Str_Copy(cl_download.name, "maps/x.bsp", sizeof(cl_download.name));
        cl_download.request_tag = 5;
        if (c.running) {
            cl_download.file = tmpfile();
            cl_download.chunk_count = 4;
            cl_download.received.assign(4, 0);
            cl_download.request_times.assign(4, 0);
            cl_download.file_size = 4 * 1024;
            cl_download.data.assign(4 * 1024, 0);
        }
        cls.state = CONN_CONNECTED;
        EXPECT_EQ(Frames(10, 30), c.frames);
        CL_AbandonDownload();
    }
}

TEST_F(ClMain, FrameClock) {
    Cvar_SetForced("timedemo", "1");
    cls.state = CONN_ACTIVE;
    cl.time = 1000;
    Frames(1, 50);
    EXPECT_FLOAT_EQ(cls.frame_time, 0.05f);
    EXPECT_EQ(cl.time, 1050);
    EXPECT_EQ(cls.real_time, Sys_CurrentTime());
    Frames(1, 900);
    EXPECT_FLOAT_EQ(cls.frame_time, 0.2f);   // never more than 0.2 s

    // A long stall does not count against the server.
    cls.channel.last_received = 0;
    Frames(1, 6000);
    EXPECT_EQ(cls.channel.last_received, Sys_CurrentTime());
    Cvar_SetForced("timedemo", "0");
}

TEST_F(ClMain, SeamsAreFilled) {
    CL_InstallSeams();
    EngineSeams& s = Com_Seams();
    EXPECT_EQ(s.cl_frame, CL_RunFrame);
    EXPECT_EQ(s.cl_startup, CL_Startup);
    EXPECT_EQ(s.cl_shutdown, CL_ShutdownClient);
    EXPECT_EQ(s.cl_drop_to_console, CL_DropToConsole);
    EXPECT_EQ(s.key_setup, Key_Setup);
    s.cl_local_activate(1);
    EXPECT_EQ(in_activate.state & 3, 3);
    s.cl_local_activate(0);
    EXPECT_EQ(in_activate.state & 1, 0);

    // Console text lands in the console's scroll-back.
    con_state.row_width = -1;
    Con_FitToScreen();
    con_state.initialized = 1;
    s.con_add_text("hello\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Con_RowText(con_state.write_line)), 5), "hello");

    // A drop leaves the client disconnected.
    cls.state = CONN_ACTIVE;
    s.cl_drop_to_console();
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
}

}  // namespace

namespace {

// A level the renderer refuses while the server's loading picture is up (a
// level started from the command line: the client never showed a picture of
// its own): the renderer's error leaves the player the console, not the
// picture for good.
TEST_F(ClMain, ARefusedLevelTakesTheLoadingPictureDown) {
    CL_InstallSeams();
    cls.state = CONN_CONNECTED;
    cls.disable_server_count = -1;
    cls.disable_screen = 0;
    com_loading_plaque = 1;
    const RefImports ri = Vid_BuildImports();
    EXPECT_THROW(ri.Error(ERROR_ABORT_GAME, "Mod_LoadLeafs: bad firstleafface number\n"), ComError);
    EXPECT_EQ(com_loading_plaque, 0);
    EXPECT_EQ(cls.disable_screen, 0);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
}

}  // namespace
