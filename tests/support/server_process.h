// The program running in the background as a dedicated server: started on a
// UDP port the system says is free (its query port too), its console on
// pipes, killed at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

// A UDP port on 127.0.0.1 that nobody holds right now, nor the port 10
// below it (where a public server answers queries).
int FreeUdpPort();

// Runs bramvel as a dedicated server to its end, as RunProgram does, with
// "+set dedicated 1 +set hostport <port>" before the arguments on a free
// port; again on another port when another program took the chosen one
// before the server bound it.
ProgramResult RunDedicated(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                           int timeout_seconds = 30);

class ServerProcess {
public:
    // Starts bramvel from cwd with "+set dedicated 1 +set hostport <port>"
    // and the given arguments, and waits until it is initialised and answers
    // a ping. Tries another port when the chosen one, or its query port, was
    // taken meanwhile. first_port: the port tried first (0: a free one).
    ServerProcess(const std::filesystem::path& cwd, const std::vector<std::string>& args, int timeout_seconds = 60,
                  int first_port = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Ready() const { return ready_; }
    int Port() const { return port_; }

    // Reads the program's output until the text appears (after `from`, an
    // offset in Output()) or time runs out: `seconds` of the program's time,
    // which a busy machine stretches, so the wall clock allows the hang
    // limit of it (support/game_time.h).
    bool WaitFor(const std::string& text, int seconds, size_t from = 0);
    // Takes what the program printed so far.
    void Pump(int timeout_ms = 0);
    // A line typed on the server's console.
    void Send(const std::string& line);
    // Closes the program's standard input (it reads end of input).
    void CloseInput();
    // Waits for the program to end; its exit status, or -1.
    int Wait(int seconds);
    // Sends the program a signal.
    void Signal(int sig) const;
    const std::string& Output() const { return output_; }

private:
    bool Start(const std::filesystem::path& cwd, const std::vector<std::string>& args);
    bool Answers(int timeout_ms);
    void Kill();

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    bool ready_ = false;
    int port_ = 0;
    std::string output_;
};
