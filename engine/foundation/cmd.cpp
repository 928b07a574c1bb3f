// The command buffer, the tokeniser and its argument store, the command
// registry, aliases and the start-up "+" commands.
#include "engine/foundation/cmd.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/engine_patch_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/msg.h"
#include "shared/shared.h"
#include "engine/foundation/zone.h"
#include "shared/check.h"

namespace {

// Collects console text in one buffer, cuts it into lines and runs each as a command, an alias, a
// console variable or a line for the forwarder, in that order. Text enters at the back or the
// front of cmd_text, with a parallel array recording the source of each byte. Cbuf_ExecuteAll
// removes a line before running it, so a handler may change the buffer, and Cmd_ExecuteLineFrom
// fills the one shared argument store that handlers read through Cmd_Arg. Aliases and scripts put
// their text back in front of the buffer, and counters kept per outermost run stop endless loops.
struct ConsoleCommand {
    ConsoleCommand* next;
    const char* name;          // owned by the registering code
    CommandHandler handler;    // nullptr: forward the line to the server
};

struct ConsoleAlias {
    ConsoleAlias* next;
    char name[MAX_ALIAS_NAME];
    char* value;               // zone text, always ends in a newline
    CMD_SOURCE source;         // where the defining line came from
};

// Limits the replacements in one line, which stops a variable whose value refers to itself.
constexpr int kMaxExpansions = 100;

// The pending text and, byte for byte, where it came from.
SizeBuffer cmd_text;
uint8_t cmd_text_data[CBUF_SIZE];
uint8_t cmd_text_source[CBUF_SIZE];

// Holds pending text between Cbuf_SaveDeferred and Cbuf_RestoreDeferred; the extra byte is for the
// terminator.
char deferred_text[CBUF_SIZE + 1];
uint8_t deferred_source[CBUF_SIZE];
int deferred_length = 0;

bool cmd_wait = false;
int alias_count = 0;
int exec_count = 0;
int run_depth = 0;
CMD_SOURCE current_source = CMD_SOURCE_LOCAL;

int cmd_argc = 0;
char* cmd_argv[MAX_CMD_ARGS];
char cmd_args[CMD_LINE_SIZE];

ConsoleCommand* cmd_functions = nullptr;
ConsoleAlias* cmd_alias = nullptr;
ForwardFn cmd_forwarder = nullptr;

// Lets text be added before Cbuf_Create was called, and again after Cmd_Shutdown has cleared the
// buffer.
void EnsureBuffer() {
    if (!cmd_text.data) {
        Cbuf_Create();
    }
}

// Puts bytes in front of the pending text. sources gives one source per
// byte; when null every byte gets fill.
void PrependBytes(const char* text, int length, const uint8_t* sources, CMD_SOURCE fill) {
    EnsureBuffer();
    if (length <= 0) {
        return;
    }
    // Taken before SZ_GetSpace extends cur_size, because the moves below need the old length. Text
    // that would fill the buffer is refused whole rather than cut.
    const int pending = cmd_text.cur_size;
    if (pending + length >= CBUF_SIZE) {
        Com_Print("Cbuf_AddText: overflow\n");
        return;
    }
    SZ_GetSpace(&cmd_text, length);
    // Both arrays shift by the same amount, otherwise bytes would take on the source of their
    // neighbours. The ranges overlap, hence memmove.
    std::memmove(cmd_text.data + length, cmd_text.data, static_cast<size_t>(pending));
    std::memmove(cmd_text_source + length, cmd_text_source, static_cast<size_t>(pending));
    std::memcpy(cmd_text.data, text, static_cast<size_t>(length));
    if (sources) {
        std::memcpy(cmd_text_source, sources, static_cast<size_t>(length));
    } else {
        std::memset(cmd_text_source, fill, static_cast<size_t>(length));
    }
}

// Removes the first count bytes of pending text.
void ConsumeFront(int count) {
    // Cbuf_ExecuteAll passes the line length plus one for the separator, which is one too many
    // when the last line has no terminator.
    if (count >= cmd_text.cur_size) {
        cmd_text.cur_size = 0;
        return;
    }
    cmd_text.cur_size -= count;
    std::memmove(cmd_text.data, cmd_text.data + count, static_cast<size_t>(cmd_text.cur_size));
    std::memmove(cmd_text_source, cmd_text_source + count, static_cast<size_t>(cmd_text.cur_size));
}

// Invalidates every pointer handed out by Cmd_Arg and empties the text behind Cmd_ArgsText.
void FreeArgs() {
    for (int i = 0; i < cmd_argc && i < MAX_CMD_ARGS; i++) {
        Z_Free(cmd_argv[i]);
        cmd_argv[i] = nullptr;
    }
    cmd_argc = 0;
    cmd_args[0] = 0;
}

// The signed comparison makes bytes from 128 up count as blank, and the terminator as well, so
// callers scanning forward must test for the end themselves.
bool IsBlank(char c) {
    return static_cast<signed char>(c) <= ' ';
}

ConsoleCommand* FindCommandExact(const char* name) {
    for (ConsoleCommand* cmd = cmd_functions; cmd; cmd = cmd->next) {
        if (std::strcmp(name, cmd->name) == 0) {
            return cmd;
        }
    }
    return nullptr;
}

// Keeps the current source for the length of one line, also when a handler
// raises an error.
struct SourceScope {
    CMD_SOURCE saved;
    explicit SourceScope(CMD_SOURCE source) : saved(current_source) { current_source = source; }
    ~SourceScope() { current_source = saved; }
    SourceScope(const SourceScope&) = delete;
    SourceScope& operator=(const SourceScope&) = delete;
};

// Tracks how deeply Cbuf_ExecuteAll is nested. The destructor also runs when an exception leaves
// the run, so the next outermost run is still recognised and resets its counters.
struct RunScope {
    RunScope() { run_depth++; }
    ~RunScope() { run_depth--; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// ---- Built-in commands -----------------------------------------------------------

void Cmd_ListCommand() {
    int count = 0;
    for (const ConsoleCommand* cmd = cmd_functions; cmd; cmd = cmd->next, count++) {
        Com_Print("%s\n", cmd->name);
    }
    Com_Print("%i commands\n", count);
}

void Cmd_ExecCommand() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("exec <filename> : execute a script file\n");
        return;
    }
    // A script that runs itself (or two that run each other) would never
    // end: like aliases, scripts are counted per buffer run, and once the
    // count is reached no script runs again in that run.
    if (exec_count >= EXEC_LOOP_COUNT) {
        return;
    }
    // The attempt is counted before the file is read, so missing files use up the allowance too.
    // The message appears once per run, as later attempts return at the test above.
    if (++exec_count == EXEC_LOOP_COUNT) {
        Com_Print("exec %s: more than %i scripts in one run, discarded\n", Cmd_Arg(1), EXEC_LOOP_COUNT - 1);
        return;
    }
    void* file = nullptr;
    const int length = FS_ReadWhole(Cmd_Arg(1), &file);
    if (length < 0 || !file) {
        Com_Print("couldn't exec %s\n", Cmd_Arg(1));
        return;
    }
    Com_Print("execing %s\n", Cmd_Arg(1));

    // The script ends its last line itself, so that line cannot run together
    // with the text that followed the exec line.
    auto* script = static_cast<char*>(Z_Malloc(length + 2, ZONE_TAG_ENGINE));
    std::memcpy(script, file, static_cast<size_t>(length));
    script[length] = 0;
    // Measured again because a zero byte inside the file ends the script there.
    int used = static_cast<int>(std::strlen(script));
    if (used > 0 && script[used - 1] != '\n') {
        script[used++] = '\n';
        script[used] = 0;
    }
    // Script files are our own text, whoever asked for them.
    PrependBytes(script, used, nullptr, CMD_SOURCE_LOCAL);
    Z_Free(script);
    FS_Release(file);
}

void Cmd_EchoCommand() {
    for (int i = 1; i < Cmd_ArgCount(); i++) {
        Com_Print("%s ", Cmd_Arg(static_cast<unsigned>(i)));
    }
    Com_Print("\n");
}

void Cmd_AliasCommand() {
    if (Cmd_ArgCount() == 1) {
        Com_Print("Current alias commands:\n");
        for (const ConsoleAlias* alias = cmd_alias; alias; alias = alias->next) {
            Com_Print("%s : %s\n", alias->name, alias->value);
        }
        return;
    }
    const char* name = Cmd_Arg(1);
    if (std::strlen(name) >= MAX_ALIAS_NAME) {
        Com_Print("Alias name is too long\n");
        return;
    }

    ConsoleAlias* alias = nullptr;
    for (ConsoleAlias* a = cmd_alias; a; a = a->next) {
        if (std::strcmp(name, a->name) == 0) {
            alias = a;
            break;
        }
    }
    // The arguments are rejoined with single spaces. With only a name given, the value is a lone
    // newline, so the alias exists but does nothing.
    std::string value;
    for (int i = 2; i < Cmd_ArgCount(); i++) {
        value += Cmd_Arg(static_cast<unsigned>(i));
        if (i != Cmd_ArgCount() - 1) {
            value += ' ';
        }
    }
    value += '\n';

    if (alias) {
        // An alias may redefine itself while it runs, since its running text is a copy in the
        // command buffer and not this string.
        Z_Free(alias->value);
    } else {
        alias = static_cast<ConsoleAlias*>(Z_Malloc(sizeof(ConsoleAlias), ZONE_TAG_ENGINE));
        Str_Copy(alias->name, name, sizeof(alias->name));
        alias->next = cmd_alias;
        cmd_alias = alias;
    }
    alias->value = Z_CopyString(value.c_str());
    // An alias defined by a server keeps the server's source: running it
    // later must not expand "$" references the server put in it.
    alias->source = current_source;
}

// Only sets a flag, which Cbuf_ExecuteAll reads once the current line is done. Set outside a run,
// it ends the next run after its first line.
void Cmd_WaitCommand() {
    cmd_wait = true;
}

// Replaces the shared argument store. The text must not point into the current arguments, because
// they are freed before it is read. Only the first line of the text is used, and a failed
// expansion leaves no arguments at all.
void Tokenize(const char* text, bool expand) {
    FreeArgs();
    if (!text) {
        return;
    }
    if (expand) {
        text = Cmd_ExpandVariables(text);
        if (!text) {
            return;
        }
    }
    for (;;) {
        // A newline is blank to IsBlank, so it is excluded here to keep it as the end of the line.
        while (*text && IsBlank(*text) && *text != '\n') {
            text++;
        }
        if (*text == '\n' || !*text) {
            return;
        }
        // Reached with one argument stored and text standing at the second: for "say hello  there
        // " this keeps "hello  there", with inner spacing intact and trailing blanks removed.
        if (cmd_argc == 1) {
            Str_Copy(cmd_args, text, sizeof(cmd_args));
            int length = static_cast<int>(std::strlen(cmd_args));
            while (length > 0 && IsBlank(cmd_args[length - 1])) {
                cmd_args[--length] = 0;
            }
        }
        const char* token = Com_NextToken(&text);
        if (!text) {
            return;
        }
        // Tokens beyond the limit get no argument slot, but they remain part of cmd_args.
        if (cmd_argc < MAX_CMD_ARGS) {
            cmd_argv[cmd_argc] = Z_CopyString(token);
            cmd_argc++;
        }
    }
}

}  // namespace

// ---- The buffer ---------------------------------------------------------------------

void Cbuf_Create() {
    SZ_Setup(&cmd_text, cmd_text_data, CBUF_SIZE);
}

int Cbuf_PendingLength() {
    return cmd_text.cur_size;
}

void Cbuf_AddTextFrom(const char* text, CMD_SOURCE source) {
    EnsureBuffer();
    if (!text) {
        return;
    }
    const size_t length = std::strlen(text);
    // The sum is formed as size_t, so a very long text is refused before its length is narrowed to
    // int. Nothing is added in part.
    if (static_cast<size_t>(cmd_text.cur_size) + length >= CBUF_SIZE) {
        Com_Print("Cbuf_AddText: overflow\n");
        return;
    }
    // Must come before SZ_Append, which moves cur_size and with it the place where the new bytes
    // begin.
    std::memset(cmd_text_source + cmd_text.cur_size, source, length);
    SZ_Append(&cmd_text, text, static_cast<int>(length));
}

void Cbuf_AddText(const char* text) {
    Cbuf_AddTextFrom(text, CMD_SOURCE_LOCAL);
}

void Cbuf_PrependTextFrom(const char* text, CMD_SOURCE source) {
    if (!text) {
        return;
    }
    const size_t length = std::strlen(text);
    // Guards the conversion to int; PrependBytes then checks the length together with the pending
    // text.
    if (length >= CBUF_SIZE) {
        Com_Print("Cbuf_AddText: overflow\n");
        return;
    }
    PrependBytes(text, static_cast<int>(length), nullptr, source);
}

void Cbuf_PrependText(const char* text) {
    Cbuf_PrependTextFrom(text, CMD_SOURCE_LOCAL);
}

// Runs lines until the buffer is empty or a wait was executed; after a wait, the rest stays for
// the next call. Text that a line puts in front is picked up by the next turn of the loop.
void Cbuf_ExecuteAll() {
    EnsureBuffer();
    // Nested runs (a command that runs the buffer itself) share the alias
    // count of the outermost run, so a loop cannot restart it.
    if (run_depth == 0) {
        alias_count = 0;
        exec_count = 0;
    }
    RunScope scope;

    while (cmd_text.cur_size > 0) {
        const auto* text = reinterpret_cast<const char*>(cmd_text.data);
        const int size = cmd_text.cur_size;
        int quotes = 0;
        int i = 0;
        for (; i < size; i++) {
            if (text[i] == '"') {
                quotes++;
            }
            // A semicolon separates commands only outside quotes, while a newline ends the line
            // even inside them. The quote count starts afresh for each line, so an unmatched quote
            // cannot spread.
            if (!(quotes & 1) && text[i] == ';') {
                break;
            }
            if (text[i] == '\n') {
                break;
            }
        }

        CMD_SOURCE source = CMD_SOURCE_LOCAL;
        // One byte from elsewhere makes the whole line count as network text. This matters when
        // pieces from different sources join into one line, since network lines get no "$"
        // expansion.
        for (int k = 0; k < i; k++) {
            if (cmd_text_source[k] != CMD_SOURCE_LOCAL) {
                source = CMD_SOURCE_NETWORK;
                break;
            }
        }

        char line[CMD_LINE_SIZE];
        // Strictly less, which leaves room for the terminator.
        const bool fits = i < CMD_LINE_SIZE;
        if (fits) {
            std::memcpy(line, text, static_cast<size_t>(i));
            line[i] = 0;
        }
        // Removed before it runs: the handler may prepend text, which has to land ahead of the
        // following lines and not ahead of this one. From here on, text no longer points at this
        // line.
        ConsumeFront(i + 1);

        if (fits) {
            Cmd_ExecuteLineFrom(line, source);
        } else {
            Com_Print("Line exceeded %i chars, discarded.\n", CMD_LINE_SIZE);
        }

        if (cmd_wait) {
            cmd_wait = false;
            break;
        }
    }
}

// All three ways treat the text as local. EXEC_WHEN_NOW bypasses the buffer and so runs ahead of
// everything pending.
void Cbuf_ExecuteText(int when, const char* text) {
    switch (when) {
        case EXEC_WHEN_NOW:
            Cmd_ExecuteLine(text);
            break;
        case EXEC_WHEN_INSERT:
            Cbuf_PrependText(text);
            break;
        case EXEC_WHEN_APPEND:
            Cbuf_AddText(text);
            break;
        default:
            Com_RaiseError(ERROR_FATAL, "Cbuf_ExecuteText: bad exec_when");
    }
}

// Sets the pending text aside and empties the buffer. There is one such store, so a second save
// before a restore replaces the first.
void Cbuf_SaveDeferred() {
    EnsureBuffer();
    deferred_length = cmd_text.cur_size;
    std::memcpy(deferred_text, cmd_text.data, static_cast<size_t>(deferred_length));
    std::memcpy(deferred_source, cmd_text_source, static_cast<size_t>(deferred_length));
    deferred_text[deferred_length] = 0;
    SZ_Reset(&cmd_text);
}

void Cbuf_RestoreDeferred() {
    // Restored text goes ahead of anything added in the meantime and keeps its source byte by
    // byte. If it does not fit, PrependBytes reports that and the text is dropped.
    PrependBytes(deferred_text, deferred_length, deferred_source, CMD_SOURCE_LOCAL);
    deferred_length = 0;
    deferred_text[0] = 0;
}

namespace {

// A command-line argument as command text: the shell has already split the
// line, so an argument holding a blank (a quoted "+set hostname \"a b\"")
// is put back in quotes to reach the command whole. An argument that holds a
// quote itself cannot be quoted and goes as it is.
std::string StartupArg(const char* arg) {
    const std::string_view text(arg);
    const bool blank = std::any_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == ';'; });
    // An argument holding a blank or a semicolon is quoted, as either would otherwise split it:
    // a;b becomes "a;b".
    if (!blank || text.find('"') != std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

}  // namespace

// Queues one set line for each +set on the command line. A nonzero blank also wipes the three
// arguments, which keeps Cbuf_AddStartupCommands from running them a second time.
void Cbuf_AddStartupSets(int blank) {
    const int count = Com_ArgCount();
    for (int i = 0; i < count; i++) {
        if (std::strcmp(Com_Arg(i), "+set") != 0) {
            continue;
        }
        char line[CMD_LINE_SIZE];
        std::snprintf(line, sizeof(line), "set %s %s\n", StartupArg(Com_Arg(i + 1)).c_str(),
                      StartupArg(Com_Arg(i + 2)).c_str());
        Cbuf_AddText(line);
        if (blank) {
            Com_BlankArg(i);
            Com_BlankArg(i + 1);
            Com_BlankArg(i + 2);
        }
        // Together with the loop's own step this moves on by three, past the name and the value.
        i += 2;
    }
}

// Returns 1 when the command line yielded commands and 0 when it held none. Argument 0 is skipped,
// and arguments that are all empty count as none.
int Cbuf_AddStartupCommands() {
    const int count = Com_ArgCount();
    if (count <= 1) {
        return 0;
    }
    std::string joined;
    bool any = false;
    for (int i = 1; i < count; i++) {
        const char* arg = Com_Arg(i);
        any = any || arg[0];
        joined += StartupArg(arg);
        if (i != count - 1) {
            joined += ' ';
        }
    }
    if (!any) {
        return 0;
    }

    std::string commands;
    const size_t length = joined.size();
    // Which characters lie inside a quoted argument.
    std::vector<bool> quoted(length, false);
    bool in_quotes = false;
    for (size_t i = 0; i < length; i++) {
        // The opening quote is marked as inside and the closing one as outside, which does no harm
        // because only "+" and "-" are looked up.
        if (joined[i] == '"') in_quotes = !in_quotes;
        quoted[i] = in_quotes;
    }
    if (engine_patch_record.flags.startup_split_plus) {
        // A segment starts at a "+" that begins the text or follows a blank
        // and runs to the next such "+": "+set name a+b +map x" is two.
        // A "+" inside a quoted argument starts nothing.
        auto starts = [&](size_t at) {
            return joined[at] == '+' && (at == 0 || joined[at - 1] == ' ') && !quoted[at];
        };
        for (size_t i = 0; i < length; i++) {
            if (!starts(i)) continue;
            size_t j = i + 1;
            while (j < length && !starts(j)) j++;
            // Drops trailing spaces, such as those that empty arguments leave behind when joined.
            size_t end = j;
            while (end > i + 1 && joined[end - 1] == ' ') end--;
            commands.append(joined, i + 1, end - i - 1);
            commands += '\n';
            // The loop's increment then lands on the "+" that ended this segment.
            i = j - 1;
        }
    } else {
        for (size_t i = 0; i + 1 < length; i++) {
            if (joined[i] != '+' || quoted[i]) {
                continue;
            }
            i++;
            size_t j = i;
            // Here a "+" or "-" ends the command wherever it stands outside quotes: "+map x -game
            // y +god" gives "map x " and "god", and the "-game y" part is passed over.
            while (j < length && (quoted[j] || (joined[j] != '+' && joined[j] != '-'))) {
                j++;
            }
            commands.append(joined, i, j - i);
            commands += '\n';
            i = j - 1;
        }
    }
    if (commands.empty()) {
        return 0;
    }
    Cbuf_AddText(commands.c_str());
    return 1;
}

// ---- Expansion and tokenising ------------------------------------------------------

const char* Cmd_ExpandVariables(const char* text) {
    static char expanded[CMD_LINE_SIZE];
    char temporary[CMD_LINE_SIZE];

    size_t length = std::strlen(text);
    if (length >= CMD_LINE_SIZE) {
        Com_Print("Line exceeded %i chars, discarded.\n", CMD_LINE_SIZE);
        return nullptr;
    }
    // The total only grows: a removed reference does not buy room.
    size_t total = length;
    int count = 0;
    bool in_quotes = false;
    const char* scan = text;

    for (size_t i = 0; i < length; i++) {
        if (scan[i] == '"') {
            in_quotes = !in_quotes;
        }
        if (in_quotes || scan[i] != '$') {
            continue;
        }
        const char* rest = scan + i + 1;
        const char* token = Com_NextToken(&rest);
        if (!rest) {
            continue;   // nothing follows the "$"
        }
        const char* value = Cvar_String(token);
        const size_t value_length = std::strlen(value);
        // For "echo $rate now" with the value 25000, the total goes from 14 to 19 although the new
        // line has only 14 characters.
        total += value_length;
        if (total >= CMD_LINE_SIZE) {
            Com_Print("Expanded line exceeded %i chars, discarded.\n", CMD_LINE_SIZE);
            return nullptr;
        }
        const size_t rest_length = std::strlen(rest);
        // i + value + rest never exceeds the total, which is below the size.
        std::memcpy(temporary, scan, i);
        // Built in a second buffer because, after the first replacement, scan and rest both point
        // into expanded, and writing there directly would destroy text still to be copied.
        std::memcpy(temporary + i, value, value_length);
        std::memcpy(temporary + i + value_length, rest, rest_length + 1);
        std::memcpy(expanded, temporary, i + value_length + rest_length + 1);
        scan = expanded;
        length = i + value_length + rest_length;
        // Rescanning the value lets references inside it expand too, and quotes in it count
        // towards in_quotes. At i = 0 the unsigned index wraps, and the loop's increment brings it
        // back to 0.
        i--;   // walk on at the first character of the value

        if (++count == kMaxExpansions) {
            Com_Print("Macro expansion loop, discarded.\n");
            return nullptr;
        }
    }
    if (in_quotes) {
        Com_Print("Line has unmatched quote, discarded.\n");
        return nullptr;
    }
    return scan;
}

void Cmd_Tokenize(const char* text, int expand) {
    Tokenize(text, expand != 0);
}

int Cmd_ArgCount() {
    BV_CHECK(cmd_argc >= 0 && cmd_argc <= MAX_CMD_ARGS);
    return cmd_argc;
}

// An index past the end gives an empty string, never null, so handlers can read optional arguments
// without checking. The pointer is good until the next line is tokenised.
const char* Cmd_Arg(unsigned index) {
    if (index >= static_cast<unsigned>(cmd_argc)) {
        return "";
    }
    return cmd_argv[index];
}

const char* Cmd_ArgsText() {
    return cmd_args;
}

void Cmd_ExecuteLine(const char* text) {
    Cmd_ExecuteLineFrom(text, CMD_SOURCE_LOCAL);
}

// Runs one line at once. The source applies for the whole call, so an alias defined by this line
// inherits it, and only local text has its variables expanded.
void Cmd_ExecuteLineFrom(const char* text, CMD_SOURCE source) {
    SourceScope scope(source);
    const bool expand = source == CMD_SOURCE_LOCAL;
    Tokenize(text, expand);
    if (cmd_argc == 0) {
        return;
    }

    bool rewritten = false;
    for (;;) {
        bool forward = false;
        for (ConsoleCommand* cmd = cmd_functions; cmd; cmd = cmd->next) {
            if (Str_ICompare(cmd_argv[0], cmd->name) != 0) {
                continue;
            }
            if (cmd->handler) {
                cmd->handler();
                // Returns without touching cmd or cmd_argv again, since the handler may have
                // removed the command or tokenised another line.
                return;
            }
            forward = true;
            break;
        }
        // Done once at most. If "cmd" itself is missing or has no handler, the rewritten line
        // falls through to the aliases, variables and forwarder below instead of looping.
        if (forward && !rewritten) {
            // A command without a handler goes to the server through the
            // client's "cmd" command.
            char line[CMD_LINE_SIZE + 4];
            // Built from the original text, so the second Tokenize expands variables afresh. The
            // buffer's 4 extra bytes hold the "cmd " prefix.
            std::snprintf(line, sizeof(line), "cmd %s", text);
            rewritten = true;
            Tokenize(line, expand);
            if (cmd_argc == 0) {
                return;
            }
            continue;
        }
        break;
    }

    for (const ConsoleAlias* alias = cmd_alias; alias; alias = alias->next) {
        if (Str_ICompare(cmd_argv[0], alias->name) != 0) {
            continue;
        }
        // The 16th expansion of a run is dropped, which ends an alias that
        // runs itself; later ones expand again. Past the run's hard limit
        // none does.
        if (alias_count > ALIAS_RUN_LIMIT) {
            return;
        }
        ++alias_count;
        if (alias_count == ALIAS_LOOP_COUNT || alias_count > ALIAS_RUN_LIMIT) {
            Com_Print("ALIAS_LOOP_COUNT\n");
            return;
        }
        // Queued rather than run here: the alias text is handled by the buffer run, ahead of what
        // is already pending. It carries the source of its definition, not that of the line that
        // named it.
        Cbuf_PrependTextFrom(alias->value, alias->source);
        return;
    }

    if (Cvar_HandleCommand()) {
        return;
    }
    if (cmd_forwarder) {
        cmd_forwarder();
    } else {
        Com_Print("Unknown command \"%s\"\n", cmd_argv[0]);
    }
}

// ---- Registry ---------------------------------------------------------------------

void Cmd_AddCommand(const char* name, CommandHandler handler) {
    // Detects a variable by its text, so one with an empty value does not block the name.
    if (Cvar_String(name)[0]) {
        Com_Print("Cmd_AddCommand: %s already defined as a var\n", name);
        return;
    }
    if (FindCommandExact(name)) {
        Com_Print("Cmd_AddCommand: %s already defined\n", name);
        return;
    }
    auto* cmd = static_cast<ConsoleCommand*>(Z_Malloc(sizeof(ConsoleCommand), ZONE_TAG_ENGINE));
    cmd->name = name;
    cmd->handler = handler;
    cmd->next = cmd_functions;
    cmd_functions = cmd;
}

void Cmd_RemoveCommand(const char* name) {
    // Walking the links instead of the entries lets the first command be unhooked like any other.
    for (ConsoleCommand** link = &cmd_functions; *link; link = &(*link)->next) {
        if (std::strcmp(name, (*link)->name) == 0) {
            ConsoleCommand* cmd = *link;
            *link = cmd->next;
            Z_Free(cmd);
            return;
        }
    }
    Com_Print("Cmd_RemoveCommand: %s not added\n", name);
}

int Cmd_Exists(const char* name) {
    return FindCommandExact(name) ? 1 : 0;
}

// Exact names win over prefixes, so "map" completes to itself even if "maplist" is found earlier
// in the list. Within each pass, commands come before aliases. The result points into the registry
// and is null when nothing matches.
const char* Cmd_CompleteName(const char* partial) {
    if (!partial || !partial[0]) {
        return nullptr;
    }
    for (const ConsoleCommand* cmd = cmd_functions; cmd; cmd = cmd->next) {
        if (std::strcmp(partial, cmd->name) == 0) {
            return cmd->name;
        }
    }
    for (const ConsoleAlias* alias = cmd_alias; alias; alias = alias->next) {
        if (std::strcmp(partial, alias->name) == 0) {
            return alias->name;
        }
    }
    const size_t length = std::strlen(partial);
    for (const ConsoleCommand* cmd = cmd_functions; cmd; cmd = cmd->next) {
        if (std::strncmp(partial, cmd->name, length) == 0) {
            return cmd->name;
        }
    }
    for (const ConsoleAlias* alias = cmd_alias; alias; alias = alias->next) {
        if (std::strncmp(partial, alias->name, length) == 0) {
            return alias->name;
        }
    }
    return nullptr;
}

void Cmd_SetForwarder(ForwardFn fn) {
    cmd_forwarder = fn;
}

// Frees the registry, the aliases and the arguments, and resets all run state. Command names
// belong to their registrants and are left alone.
void Cmd_Shutdown() {
    while (ConsoleCommand* cmd = cmd_functions) {
        cmd_functions = cmd->next;
        Z_Free(cmd);
    }
    while (ConsoleAlias* alias = cmd_alias) {
        cmd_alias = alias->next;
        Z_Free(alias->value);
        Z_Free(alias);
    }
    FreeArgs();
    // A null data pointer makes EnsureBuffer set the buffer up again on next use.
    cmd_text = SizeBuffer{};
    deferred_length = 0;
    deferred_text[0] = 0;
    cmd_wait = false;
    alias_count = 0;
    exec_count = 0;
    run_depth = 0;
    current_source = CMD_SOURCE_LOCAL;
    cmd_forwarder = nullptr;
}

// Has to be called again after Cmd_Shutdown, which empties the registry. A repeated call without
// that only prints messages, because Cmd_AddCommand refuses names already present.
void Cmd_RegisterBuiltins() {
    Cmd_AddCommand("cmdlist", Cmd_ListCommand);
    Cmd_AddCommand("exec", Cmd_ExecCommand);
    Cmd_AddCommand("echo", Cmd_EchoCommand);
    Cmd_AddCommand("alias", Cmd_AliasCommand);
    Cmd_AddCommand("wait", Cmd_WaitCommand);
}
