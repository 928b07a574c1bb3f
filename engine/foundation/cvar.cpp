// Console variables: named settings with flags that decide archiving, the
// info texts, write protection and latching until the next game.
#include "engine/foundation/cvar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/foundation_testing.h"
#include "shared/patch_record.h"
#include "shared/shared.h"
#include "engine/foundation/zone.h"

int cvar_userinfo_modified = 0;

namespace {

constexpr int kInfoFlags = CVAR_USERINFO | CVAR_SERVERINFO;
constexpr int kServerDead = 0;

ConsoleVariable* cvar_list = nullptr;
int cvar_generation = 0;

float TextValue(const char* text) {
    return static_cast<float>(std::atof(text));
}

void ReplaceText(ConsoleVariable* var, const char* text) {
    char* copy = Z_CopyString(text);   // text may be the old text itself
    Z_Free(var->text);
    var->text = copy;
    var->value = TextValue(var->text);
}

void ClearLatched(ConsoleVariable* var) {
    if (var->latched_text) {
        Z_Free(var->latched_text);
        var->latched_text = nullptr;
    }
}

void ChangeGameIfNeeded(const ConsoleVariable* var) {
    if (std::strcmp(var->name, "game") == 0) {
        FS_ChangeGameDir(var->text);
        FS_RunAutoexec();
    }
}

// The latch rules of a user change: wait while a server runs, else apply at
// once.
void SetLatched(ConsoleVariable* var, const char* text) {
    if (var->latched_text) {
        if (std::strcmp(text, var->latched_text) == 0) {
            return;
        }
        ClearLatched(var);
    } else if (std::strcmp(text, var->text) == 0) {
        return;
    }

    const int state = Com_ReadServerState();
    const auto rule = engine_patch_record.game.latch_waits;
    const int verdict = rule ? rule(var->name, state) : -1;
    if (verdict > 0 || (verdict < 0 && state != kServerDead)) {
        Com_Print("%s will be changed for next game.\n", var->name);
        var->latched_text = Z_CopyString(text);
        return;
    }
    ReplaceText(var, text);
    if (var->flags & CVAR_USERINFO) {
        cvar_userinfo_modified = 1;
    }
    ChangeGameIfNeeded(var);
}

}  // namespace

ConsoleVariable* SetVariable(const char* name, const char* text, bool force) {
    ConsoleVariable* var = Cvar_Find(name);
    if (!var) {
        return Cvar_FindOrCreate(name, text, 0);
    }
    if (!text) {
        return var;
    }
    if ((var->flags & kInfoFlags) && !Cvar_InfoSafe(text)) {
        Com_Print("invalid info cvar value\n");
        return var;
    }
    if (!force) {
        if (var->flags & CVAR_WRITE_PROTECTED) {
            Com_Print("%s is write protected.\n", name);
            return var;
        }
        if (var->flags & CVAR_LATCHED) {
            SetLatched(var, text);
            return var;
        }
    } else {
        ClearLatched(var);
    }

    if (std::strcmp(text, var->text) == 0) {
        return var;
    }
    var->modified = 1;
    if (var->flags & CVAR_USERINFO) {
        cvar_userinfo_modified = 1;
    }
    ReplaceText(var, text);
    return var;
}

namespace {

// A name that reads back from config.cfg as the same single word: no blanks,
// quotes, command separators, "$" references or comment start.
bool NameWritesPlain(const char* name) {
    if (!name[0] || (name[0] == '/' && name[1] == '/')) {
        return false;
    }
    for (const char* c = name; *c; c++) {
        const auto u = static_cast<unsigned char>(*c);
        if (u <= ' ' || u >= 127 || u == '"' || u == ';' || u == '$') {
            return false;
        }
    }
    return true;
}

}  // namespace

ConsoleVariable* Cvar_First() {
    return cvar_list;
}

int Cvar_InfoSafe(const char* text) {
    if (!text) {
        return 0;
    }
    return std::strpbrk(text, "\\\";") ? 0 : 1;
}

ConsoleVariable* Cvar_Find(const char* name) {
    if (!name) {
        return nullptr;
    }
    for (ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (std::strcmp(name, var->name) == 0) {
            return var;
        }
    }
    return nullptr;
}

float Cvar_Value(const char* name) {
    const ConsoleVariable* var = Cvar_Find(name);
    return var ? TextValue(var->text) : 0;
}

const char* Cvar_String(const char* name) {
    const ConsoleVariable* var = Cvar_Find(name);
    return var ? var->text : "";
}

const char* Cvar_CompleteName(const char* partial) {
    if (!partial || !partial[0]) {
        return nullptr;
    }
    for (const ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (std::strcmp(partial, var->name) == 0) {
            return var->name;
        }
    }
    const size_t length = std::strlen(partial);
    for (const ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (std::strncmp(partial, var->name, length) == 0) {
            return var->name;
        }
    }
    return nullptr;
}

namespace {

// A registration the patch library changed: without the archive flag, or
// with another default text.
int RegistrationFlags(const char* name, int flags) {
    const PatchRegistrations& reg = engine_patch_record.registrations;
    for (int i = 0; i < PATCH_ARCHIVE_COUNT; ++i) {
        if (reg.archive_off[i] && std::strcmp(name, PATCH_ARCHIVE_NAMES[i]) == 0) flags &= ~CVAR_ARCHIVE;
    }
    return flags;
}

const char* RegistrationDefault(const char* name, const char* default_text) {
    const PatchRegistrations& reg = engine_patch_record.registrations;
    for (int i = 0; i < PATCH_DEFAULT_COUNT; ++i) {
        if (reg.default_text[i] && std::strcmp(name, PATCH_DEFAULT_NAMES[i]) == 0) return reg.default_text[i];
    }
    return default_text;
}

// Puts a new variable at the head, or before the first greater name while
// the list is kept sorted.
void LinkVariable(ConsoleVariable* var) {
    ConsoleVariable** place = &cvar_list;
    if (engine_patch_record.flags.sorted_cvar_list) {
        while (*place && std::strcmp((*place)->name, var->name) <= 0) place = &(*place)->next;
    }
    var->next = *place;
    *place = var;
}

}  // namespace

ConsoleVariable* Cvar_FindOrCreate(const char* name, const char* default_text, int flags) {
    const auto op = engine_patch_record.operations.Cvar_FindOrCreate;
    return op ? op(name, default_text, flags) : Cvar_FindOrCreateCore(name, default_text, flags);
}

ConsoleVariable* Cvar_FindOrCreateCore(const char* name, const char* default_text, int flags) {
    if (!name) {
        return nullptr;
    }
    if ((flags & kInfoFlags) && !Cvar_InfoSafe(name)) {
        Com_Print("invalid info cvar name\n");
        return nullptr;
    }
    flags = RegistrationFlags(name, flags);
    if (ConsoleVariable* var = Cvar_Find(name)) {
        var->flags |= flags;
        return var;
    }
    if (!default_text) {
        return nullptr;
    }
    default_text = RegistrationDefault(name, default_text);
    if ((flags & kInfoFlags) && !Cvar_InfoSafe(default_text)) {
        Com_Print("invalid info cvar value\n");
        return nullptr;
    }

    auto* var = static_cast<ConsoleVariable*>(Z_Malloc(sizeof(ConsoleVariable), ZONE_TAG_ENGINE));
    var->name = Z_CopyString(name);
    var->text = Z_CopyString(default_text);
    var->latched_text = nullptr;
    var->modified = 1;
    var->value = TextValue(var->text);
    var->flags = flags;
    LinkVariable(var);
    return var;
}

void Cvar_Shutdown() {
    while (ConsoleVariable* var = cvar_list) {
        cvar_list = var->next;
        Z_Free(var->name);
        Z_Free(var->text);
        ClearLatched(var);
        Z_Free(var);
    }
    cvar_userinfo_modified = 0;
    ++cvar_generation;
}

int Cvar_Generation() { return cvar_generation; }

void Cvar_SortList() {
    // Insertion sort of the linked list: each name moves in front of the
    // first greater one already placed.
    ConsoleVariable* sorted = nullptr;
    for (ConsoleVariable* var = cvar_list; var;) {
        ConsoleVariable* next = var->next;
        ConsoleVariable** place = &sorted;
        while (*place && std::strcmp((*place)->name, var->name) <= 0) place = &(*place)->next;
        var->next = *place;
        *place = var;
        var = next;
    }
    cvar_list = sorted;
}

ConsoleVariable** Cvar_ListHead() {
    return &cvar_list;
}

ConsoleVariable* Cvar_SetString(const char* name, const char* text) {
    return SetVariable(name, text, false);
}

ConsoleVariable* Cvar_SetForced(const char* name, const char* text) {
    return SetVariable(name, text, true);
}

ConsoleVariable* Cvar_SetWithFlags(const char* name, const char* text, int flags) {
    ConsoleVariable* var = Cvar_Find(name);
    if (!var) {
        var = Cvar_FindOrCreate(name, text, flags);
        // A new user-info variable changes the user-info text too.
        if (var && (flags & CVAR_USERINFO)) {
            cvar_userinfo_modified = 1;
        }
        return var;
    }
    if (!text) {
        return var;
    }
    var->modified = 1;
    // Gaining or losing the user-info flag changes the user-info text as much
    // as a new value does.
    if ((var->flags | flags) & CVAR_USERINFO) {
        cvar_userinfo_modified = 1;
    }
    ReplaceText(var, text);
    var->flags = flags;
    return var;
}

void Cvar_SetNumber(const char* name, float value) {
    char text[32];
    // The "%i" form only for values that are whole and fit an int (the
    // conversion is undefined outside that range).
    if (std::isfinite(value) && value >= -2147483648.0f && value < 2147483648.0f &&
        value == static_cast<float>(static_cast<int>(value))) {
        Com_sprintf(text, sizeof(text), "%i", static_cast<int>(value));
    } else if (std::snprintf(text, sizeof(text), "%f", static_cast<double>(value)) >= static_cast<int>(sizeof(text))) {
        // Too long for the text: cutting "%f" would give a different number,
        // so write it in the shortest form that reads back the same.
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    }
    Cvar_SetString(name, text);
}

int Cvar_HandleCommand() {
    ConsoleVariable* var = Cvar_Find(Cmd_Arg(0));
    if (!var) {
        return 0;
    }
    if (Cmd_ArgCount() == 1) {
        Com_Print("\"%s\" is \"%s\"\n", var->name, var->text);
        return 1;
    }
    Cvar_SetString(var->name, Cmd_Arg(1));
    return 1;
}

void Cvar_ApplyLatched() {
    for (ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (!var->latched_text) {
            continue;
        }
        Z_Free(var->text);
        var->text = var->latched_text;
        var->latched_text = nullptr;
        var->value = TextValue(var->text);
        if (var->flags & CVAR_USERINFO) {
            cvar_userinfo_modified = 1;
        }
        ChangeGameIfNeeded(var);
    }
}

bool Cvar_WriteArchived(FILE* file) {
    constexpr size_t kLine = 1024;
    for (const ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (!(var->flags & CVAR_ARCHIVE)) {
            continue;
        }
        if (!NameWritesPlain(var->name)) {
            Com_DevPrint("Cvar_WriteArchived: %s not written\n", var->name);
            continue;
        }
        // The text goes between double quotes: a quote in it would end the
        // argument early and let the rest of the line run as commands, and a
        // line end would start a new command. Both are dropped. A text too
        // long for the line is cut so that the closing quote and the line
        // end always stay.
        const size_t name_length = std::strlen(var->name);
        const size_t overhead = 4 + name_length + 4;   // set, blank, name, blank, quotes, newline
        if (overhead >= kLine - 1) {
            continue;
        }
        const size_t room = kLine - 1 - overhead;
        char text[kLine];
        // The patch library may give the text of a line (the window size
        // of the chosen mode rather than that of a full screen).
        char given[kLine];
        const char* source = var->text;
        if (auto archived_text = engine_patch_record.video.archived_text)
            if (archived_text(var->name, var->text, given, int(sizeof given))) source = given;
        size_t length = 0;
        for (const char* c = source; *c && length < room; c++) {
            const auto u = static_cast<unsigned char>(*c);
            if (u == '"' || u < ' ' || u == 127) {
                continue;
            }
            text[length++] = *c;
        }
        text[length] = 0;
        if (std::fprintf(file, "set %s \"%s\"\n", var->name, text) < 0) {
            return false;
        }
    }
    return !std::ferror(file);
}

const char* Cvar_InfoString(int mask) {
    static char info[MAX_INFO_STRING];
    info[0] = 0;
    for (const ConsoleVariable* var = cvar_list; var; var = var->next) {
        if (var->flags & mask) {
            Info_SetValue(info, var->name, var->text);
        }
    }
    return info;
}

const char* Cvar_UserInfo() {
    const char* info = Cvar_InfoString(CVAR_USERINFO);
    if (const auto filter = engine_patch_record.game.userinfo_filter) {
        // The text is the static buffer of Cvar_InfoString.
        filter(const_cast<char*>(info), MAX_INFO_STRING);
    }
    return info;
}

const char* Cvar_ServerInfo() {
    return Cvar_InfoString(CVAR_SERVERINFO);
}

void Cvar_SetCommand() {
    const int count = Cmd_ArgCount();
    if (count != 3 && count != 4) {
        Com_Print("usage: set <variable> <value> [u / s]\n");
        return;
    }
    const char* name = Cmd_Arg(1);
    const char* text = Cmd_Arg(2);
    if (count == 3) {
        Cvar_SetString(name, text);
        return;
    }

    int flags;
    if (std::strcmp(Cmd_Arg(3), "u") == 0) {
        flags = CVAR_USERINFO;
    } else if (std::strcmp(Cmd_Arg(3), "s") == 0) {
        flags = CVAR_SERVERINFO;
    } else {
        Com_Print("flags can only be 'u' or 's'\n");
        return;
    }

    // The flag form replaces the variable's flags, but it is still a user
    // change: it must not get round write protection, latching or the
    // info-text rules.
    if (!Cvar_InfoSafe(name)) {
        Com_Print("invalid info cvar name\n");
        return;
    }
    if (!Cvar_InfoSafe(text)) {
        Com_Print("invalid info cvar value\n");
        return;
    }
    ConsoleVariable* var = Cvar_Find(name);
    if (var && (var->flags & CVAR_WRITE_PROTECTED)) {
        Com_Print("%s is write protected.\n", name);
        return;
    }
    if (var && (var->flags & CVAR_LATCHED)) {
        if ((var->flags | flags) & CVAR_USERINFO) {
            cvar_userinfo_modified = 1;
        }
        var->flags = flags | CVAR_LATCHED;
        SetLatched(var, text);
        return;
    }
    Cvar_SetWithFlags(name, text, flags);
}

void Cvar_ListCommand() {
    int count = 0;
    for (const ConsoleVariable* var = cvar_list; var; var = var->next, count++) {
        const char columns[5] = {
            (var->flags & CVAR_ARCHIVE) ? '*' : ' ',
            (var->flags & CVAR_USERINFO) ? 'U' : ' ',
            (var->flags & CVAR_SERVERINFO) ? 'S' : ' ',
            (var->flags & CVAR_WRITE_PROTECTED) ? '-' : (var->flags & CVAR_LATCHED) ? 'L' : ' ',
            0,
        };
        Com_Print("%s %s \"%s\"\n", columns, var->name, var->text);
    }
    Com_Print("%i cvars\n", count);
}

void Cvar_RegisterCommands() {
    Cmd_AddCommand("set", Cvar_SetCommand);
    Cmd_AddCommand("cvarlist", Cvar_ListCommand);
}
