// A scratch client for the screen and console tests: the common layer over a
// scratch game folder, the null renderer loaded with its call log kept in
// memory, the console and screen started, and helpers to read the log.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/client/view/view.h"
#include "renderer/ref_test_env.h"
#include "tests/engine/client/client_records.h"

namespace scrtest {

using Lines = std::vector<std::string>;

class ClientScreen : public reftest::EngineScratch {
protected:
    using LogFn = const char* (*)(int clear);
    LogFn log_fn = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        // Pictures the screen asks the size of.
        reftest::WriteFile(Game() / "pics" / "processing.tga", reftest::Tga(64, 16));
        reftest::WriteFile(Game() / "pics" / "pause.tga", reftest::Tga(32, 8));
        reftest::WriteFile(Game() / "pics" / "ch2.tga", reftest::Tga(9, 7));

        setenv("REF_NULL_LOG", "1", 1);
        Vid_SetRendererDir(BV_OUT_DIR);
        Cvar_SetString("null_width", "640");
        Cvar_SetString("null_height", "480");
        ASSERT_EQ(Vid_LoadRenderer("ref_null.so"), 1);
        log_fn = reinterpret_cast<LogFn>(Vid_RendererSymbol("RefNull_TestLog"));
        ASSERT_NE(log_fn, nullptr);
        ASSERT_EQ(video.width, 640);

        // The client records start as in a fresh process.
        clrecords::Reset();
        for (auto& line : keys.lines) strcpy(line, "]");
        keys.line_pos = 1;
        Con_InstallSeams();
        Scr_InstallSeams();
        // Printed text reaches both the console and the test's capture.
        Com_Seams().con_add_text = [](const char* text) {
            reftest::RecordConsole(text);
            Con_AddText(text);
        };
        Con_Startup();
        Scr_Startup();
        Con_FitToScreen();
        TakeLog();
        TakeConsole();
    }
    void TearDown() override {
        Vid_UnloadRenderer();
        EngineScratch::TearDown();
    }

    // An active client in a prepared level with the keys in the game.
    void MakeActive() {
        cls.state = CONN_ACTIVE;
        cls.key_dest = KEYDEST_GAME;
        cl.refresh_prepared = 1;
    }

    Lines TakeLog() {
        Lines out;
        std::istringstream in(log_fn(1));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // The log lines that start with one of the prefixes, in order.
    static Lines Only(const Lines& log, std::initializer_list<const char*> prefixes) {
        Lines out;
        for (const auto& line : log)
            for (const char* p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }

    static int Count(const Lines& log, const std::string& prefix) {
        int n = 0;
        for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // Index of the first line starting with prefix at or after `from`; -1 if none.
    static int Find(const Lines& log, const std::string& prefix, int from = 0) {
        for (int i = from; i < int(log.size()); ++i)
            if (log[size_t(i)].rfind(prefix, 0) == 0) return i;
        return -1;
    }

    // The characters drawn with DrawChar on row y, in order of x (blanks included).
    static std::string RowText(const Lines& log, int y) {
        std::string text;
        for (const auto& line : log) {
            int x = 0, row = 0, c = 0;
            if (sscanf(line.c_str(), "DrawChar %d %d %d", &x, &row, &c) == 3 && row == y) text += char(c);
        }
        return text;
    }

    static std::string Trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

}  // namespace scrtest
