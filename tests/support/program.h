// Runs the built program in a scratch game folder and collects its output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProgramResult {
    int status = -1;       // exit status, or -1 when it did not exit normally
    std::string output;    // standard output and standard error together
};

// A scratch base folder: main/ holds the sample game's pak0.pak (linked).
struct ScratchBase {
    std::filesystem::path root;
    ScratchBase();
    ~ScratchBase();
    std::filesystem::path Main() const { return root / "main"; }
    void Write(const std::string& relative, const std::string& text) const;
    std::string Read(const std::string& relative) const;
};

// How many times `what` stands in `text`, each counted once (not overlapping).
int CountOf(const std::string& text, const std::string& what);

// Runs bramvel with the arguments from the given folder, with a time limit:
// `timeout_seconds` of the program's time, which a busy machine stretches,
// so the wall clock allows the hang limit of it (support/game_time.h). The
// same holds for the limits of the runs below.
ProgramResult RunProgram(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                         int timeout_seconds = 30, const std::string& stdin_text = "");

// Runs bramvel as RunProgram does (no standard input), and once the file
// (from cwd) holds `text`, a readiness signal such as a renderer log line,
// asks it to quit as a player's signal does (SIGTERM: the next frame runs
// "quit"). A program that ends by itself first ends the run too; one still
// running at the time limit is killed (status -1).
ProgramResult RunProgramUntil(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                              const std::filesystem::path& file, const std::string& text, int timeout_seconds = 60);

// A run of the program with the null renderer at 1280x720 driven by a key
// script, and the renderer's call log ("ref.log" in the scratch folder, which
// the script's "until ref.log ..." steps wait on; each run starts it afresh).
// The sample game's library is placed beside the scratch folder. One run at a time: the script and the
// log are named by the environment.
struct KeyRun {
    ProgramResult result;
    std::string log;   // the renderer's calls
};
void PlaceGameLibrary(const ScratchBase& base);
KeyRun RunWithKeys(const ScratchBase& base, const std::string& key_script, std::vector<std::string> args,
                   int timeout_seconds = 100);

// Plays the sample level and records main/demos/<name>.rcd while walking east
// through the doorway: the key script starts the recording once the level's
// first scene is drawn (the client is in the level), walks, and stops the
// recording and quits once the door has opened and the far room's helmet is
// drawn. `args` come before the level starts. `extra_ms` keeps the recording
// going that much longer after the helmet is seen, for a test that needs a
// demo of some length (the demo's length, not a wait for readiness).
KeyRun RecordSampleDemo(const ScratchBase& base, const std::string& name, std::vector<std::string> args = {},
                        int timeout_seconds = 100, int extra_ms = 0);
