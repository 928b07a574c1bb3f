/*
 * Wraps shared libraries, child programs, the executable's directory, fatal errors and process
 * priority. Sys_Fatal notes whether a window is open, runs the handler if one is set, shows the
 * error box through g_error_box and exits. Setting a null error box restores the default, while a
 * null fatal handler means none is called.
 */
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "platform/sdl_window.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool g_error_window = false;

void DefaultErrorBox(const char* title, const char* text) {
    fprintf(stderr, "%s: %s\n", title, text);
    if (g_error_window) SdlWin_ErrorBox(title, text);
}

SysErrorBoxFn g_error_box = DefaultErrorBox;
SysFatalFn g_fatal = nullptr;
char g_program_dir[PATH_MAX];

}  // namespace

// RTLD_NOW resolves the library's functions at load, so a missing one fails here, not at its first
// call.
void* Sys_LoadLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* Sys_GetProcAddress(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

int Sys_FreeLibrary(void* library) { return library && dlclose(library) == 0 ? 1 : 0; }

// dlerror clears the error it reports, so a second call in a row gives "unknown error".
const char* Sys_LibraryError() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

int Sys_RunAndWait(const char* path) {
    if (!path || path[0] != '/') return 0;
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // 1 means the program was started and has ended; its exit status is not passed on.
    return 1;
}

const char* Sys_ProgramDir() {
    if (!g_program_dir[0]) {
        char buf[PATH_MAX];
        // readlink adds no terminator, hence the byte kept free for it. The result is cached, so
        // later calls skip this.
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        if (n > 0) {
            buf[n] = 0;
            if (char* slash = strrchr(buf, '/')) *slash = 0;
            snprintf(g_program_dir, sizeof(g_program_dir), "%s", buf);
        } else {
            snprintf(g_program_dir, sizeof(g_program_dir), ".");
        }
    }
    return g_program_dir;
}

void Sys_ShowErrorBox(const char* title, const char* text) { g_error_box(title, text); }

// Once true the flag stays true, so the default box still opens a window box after the window has
// closed.
void Sys_NoteErrorWindow() { g_error_window = g_error_window || SdlWin_WindowOpen(); }

void Sys_SetErrorBox(SysErrorBoxFn fn) { g_error_box = fn ? fn : DefaultErrorBox; }

void Sys_SetFatalHandler(SysFatalFn fn) { g_fatal = fn; }

void Sys_Fatal(const char* text) {
    Sys_NoteErrorWindow();
    if (g_fatal) g_fatal(text);
    Sys_ShowErrorBox("Error", text);
    fflush(stdout);
    exit(1);
}

int Sys_PriorityNice(int priority_class) {
    static constexpr int kNice[5] = {19, 10, 0, -5, -10};
    // Values outside -2 to 2 are clamped, which keeps the index within 0 to 4: 1 gives -5, and 7
    // counts as 2 and gives -10.
    const int c = priority_class < -2 ? -2 : priority_class > 2 ? 2 : priority_class;
    return kNice[c + 2];
}

bool Sys_SetPriorityClass(int priority_class, int* nice_value) {
    const int nice = Sys_PriorityNice(priority_class);
    // Filled in before the attempt, so the caller learns the wanted value even when setpriority
    // refuses it.
    if (nice_value) *nice_value = nice;
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}
