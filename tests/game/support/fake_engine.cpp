/*
 * Implements the engine's service table with functions that record their calls in one shared
 * FakeEngine, which tests read through Fake. Fake_Reset empties that record, frees the memory it
 * owns and fills the table handed to the game. World services such as traces and linking go to a
 * hook when one is set and otherwise give a simple fixed answer. Network writes collect in
 * pending_writes until a Multicast or Unicast takes them as one message. Errors surface as C++
 * exceptions, so a test can catch them.
 */
#include "support/fake_engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/records.h"
#include "shared/config_strings.h"

namespace {

FakeEngine fake;
EngineServices services;

// Text beyond 4095 characters is cut off, and a formatting failure gives an empty string.
std::string FormatV(const char* fmt, va_list ap) {
    char text[4096];
    if (std::vsnprintf(text, sizeof(text), fmt, ap) < 0) {
        text[0] = 0;
    }
    return text;
}

// A macro because va_start has to run in the variadic function itself. It declares ap and the
// string in the caller's scope, so it fits once per function.
#define FORMAT_TO(var, fmt)        \
    va_list ap;                    \
    va_start(ap, fmt);             \
    std::string var = FormatV(fmt, ap); \
    va_end(ap)

void BroadcastPrint(int /*level*/, const char* fmt, ...) {
    FORMAT_TO(text, fmt);
    fake.broadcasts.push_back(text);
}

void DebugPrint(const char* fmt, ...) {
    FORMAT_TO(text, fmt);
    fake.dev_prints.push_back(text);
}

void ClientPrint(Edict* ent, int /*level*/, const char* fmt, ...) {
    FORMAT_TO(text, fmt);
    fake.client_prints.emplace_back(ent, text);
}

void CenterPrint(Edict* ent, const char* fmt, ...) {
    FORMAT_TO(text, fmt);
    fake.center_prints.emplace_back(ent, text);
}

void EntitySound(Edict* ent, int channel, int index, float volume, float attenuation, float offset) {
    fake.sounds.push_back({ent, channel, index, volume, attenuation, offset});
}

// Recorded just like EntitySound; the origin is dropped, so a test cannot tell the two calls
// apart.
void SoundAtOrigin(const Vector3* /*origin*/, Edict* ent, int channel, int index, float volume,
                   float attenuation, float offset) {
    fake.sounds.push_back({ent, channel, index, volume, attenuation, offset});
}

void SetConfigString(int index, const char* text) {
    fake.configstrings[index] = text ? text : "";
}

// Throwing keeps control from returning to the game code that reported the error.
void GameError(const char* fmt, ...) {
    FORMAT_TO(text, fmt);
    throw GameErrorRaised(text);
}

// Rows 1 .. rows - 1, as the engine's tables when their limits are on: a
// new name past them ends the level with the engine's error.
int Register(std::vector<std::string>& list, const char* name, int rows) {
    // A known name gets its old index back, even when the table is full. Indices start at 1, so 0
    // is not handed out.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == name) {
            return static_cast<int>(i + 1);
        }
    }
    // With rows = 4 the third name still gets index 3, and a fourth new name raises the error
    // since 3 + 1 >= 4.
    if (fake.table_limits && static_cast<int>(list.size()) + 1 >= rows) {
        throw GameErrorRaised("*Index: overflow");
    }
    list.emplace_back(name);
    return static_cast<int>(list.size());
}

int RegisterModel(const char* name) {
    return Register(fake.models, name, MAX_MODELS);
}

int RegisterSound(const char* name) {
    return Register(fake.sound_names, name, MAX_SOUNDS);
}

int RegisterImage(const char* name) {
    return Register(fake.images, name, MAX_IMAGES);
}

int RegisterSkin(int /*model*/, const char* /*skin*/) {
    return 0;
}

// With a hook set, nothing is added to links. The fallback box is exact: it has no one-unit margin
// and ignores angles, unlike the one Link in cm_world.cpp computes.
void LinkEntity(Edict* ent) {
    if (fake.link) {
        fake.link(ent);
        return;
    }
    fake.links.push_back(ent);
    ent->link_count++;
    for (int j = 0; j < 3; ++j) {
        ent->abs_min[j] = ent->s.origin[j] + ent->mins[j];
        ent->abs_max[j] = ent->s.origin[j] + ent->maxs[j];
        ent->size[j] = ent->maxs[j] - ent->mins[j];
    }
}

void UnlinkEntity(Edict* ent) {
    if (fake.unlink) {
        fake.unlink(ent);
        return;
    }
    fake.unlinks.push_back(ent);
}

void SetModel(Edict* ent, const char* name) {
    if (!name) {
        throw GameErrorRaised("PF_setmodel: NULL");
    }
    // The index must be stored before the hook runs, because the hook may link the entity and its
    // hull is later looked up by that index.
    ent->s.model_index = RegisterModel(name);
    if (fake.set_model) {
        fake.set_model(ent, name);
        return;
    }
    if (name[0] == '*') {
        ent->mins = {-32, -32, -32};
        ent->maxs = {32, 32, 32};
        LinkEntity(ent);
    }
}

TraceResult TraceBox(const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end, Edict* pass,
                     int mask) {
    if (fake.trace) {
        return fake.trace(start, mins, maxs, end, pass, mask);
    }
    // Without a hook the move runs its full length: fraction 1 and the end point as asked.
    TraceResult tr{};
    tr.fraction = 1.0f;
    tr.end = end;
    return tr;
}

int ContentsAtPoint(const Vector3& point) {
    return fake.contents ? fake.contents(point) : 0;
}

int PointsVisible(const Vector3& a, const Vector3& b) {
    return fake.points_visible ? fake.points_visible(a, b) : 1;
}

int PointsAudible(const Vector3& /*a*/, const Vector3& /*b*/) {
    return 1;
}

void SetAreaPortal(int portal, int open) {
    fake.area_portals[portal] = open;
}

int AreasConnected(int /*a*/, int /*b*/) {
    return 1;
}

int EntitiesInBox(const Vector3& mins, const Vector3& maxs, Edict** list, int max, int kind) {
    return fake.entities_in_box ? fake.entities_in_box(mins, maxs, list, max, kind) : 0;
}

void PlayerMoveService(PlayerMove* /*pm*/) {}

// The message is whatever was written since the last send, so writes must come before the call.
// Emptying pending_writes keeps them out of the next message.
void Multicast(const Vector3& origin, MulticastKind kind) {
    fake.multicasts.push_back({origin, kind, fake.pending_writes});
    fake.pending_writes.clear();
}

void Unicast(Edict* ent, int reliable) {
    fake.unicasts.push_back({ent, reliable, fake.pending_writes});
    fake.pending_writes.clear();
}

// Each value becomes one entry, a type letter and the value as text, so a test can check both the
// order and the width of the writes.
void Write(const std::string& text) {
    fake.pending_writes.push_back(text);
}

void WriteChar(int c) { Write("c " + std::to_string(c)); }
void WriteByte(int c) { Write("b " + std::to_string(c)); }
void WriteShort(int c) { Write("s " + std::to_string(c)); }
void WriteLong(int c) { Write("l " + std::to_string(c)); }
// std::to_string prints six decimals, so 0.5 is recorded as "f 0.500000".
void WriteFloat(float f) { Write("f " + std::to_string(f)); }
void WriteString(const char* s) { Write(std::string("t ") + (s ? s : "")); }
// The casts cut toward zero: (1.9, -2.7, 3) is recorded as "p 1 -2 3".
void WritePosition(const Vector3& p) {
    Write("p " + std::to_string(static_cast<int>(p[0])) + " " + std::to_string(static_cast<int>(p[1])) + " " +
          std::to_string(static_cast<int>(p[2])));
}
// Only the fact that a direction was written is kept, not its value.
void WriteDir(const Vector3* /*d*/) { Write("d"); }
void WriteAngle(float f) { Write("a " + std::to_string(static_cast<int>(f))); }

// Blocks come back zeroed. The extra byte means a request for 0 bytes still asks calloc for real
// memory.
void* TagAlloc(int size, int tag) {
    if (size < 0) {
        throw GameErrorRaised("Z_Malloc: bad size");
    }
    void* block = std::calloc(1, static_cast<size_t>(size) + 1);
    fake.blocks[block] = tag;
    return block;
}

// A pointer that is not a live block, such as one freed before, throws before it reaches free. It
// is a logic_error, so a handler for GameErrorRaised does not catch it.
void TagFree(void* block) {
    if (!block) {
        return;
    }
    auto it = fake.blocks.find(block);
    if (it == fake.blocks.end()) {
        throw std::logic_error("Z_Free: bad magic");
    }
    fake.blocks.erase(it);
    std::free(block);
}

// The call is recorded even when no block has the tag. Erasing returns the next iterator, which
// keeps the loop valid.
void FreeTag(int tag) {
    fake.freed_tags.push_back(tag);
    for (auto it = fake.blocks.begin(); it != fake.blocks.end();) {
        if (it->second == tag) {
            std::free(it->first);
            it = fake.blocks.erase(it);
        } else {
            ++it;
        }
    }
}

void ClearObjectBounds() {
    fake.clear_object_bounds_calls++;
}

void ShowLoadingPlaque() {}

// The old text is freed before the copy is made, so text must not point into v->text. Text that is
// not a number gives the value 0, and modified is set on creation too.
ConsoleVariable* SetText(ConsoleVariable* v, const char* text) {
    std::free(v->text);
    v->text = strdup(text ? text : "");
    v->value = static_cast<float>(std::atof(v->text));
    v->modified = 1;
    return v;
}

// An existing variable keeps its text and only gains flags; default_text is then ignored. The
// returned pointer stays good until FreeCvars runs, because the map holds each variable through a
// unique_ptr.
ConsoleVariable* CvarGet(const char* name, const char* default_text, int flags) {
    auto it = fake.cvars.find(name);
    if (it != fake.cvars.end()) {
        it->second->flags |= flags;
        return it->second.get();
    }
    auto v = std::make_unique<ConsoleVariable>();
    v->name = strdup(name);
    v->flags = flags;
    SetText(v.get(), default_text);
    ConsoleVariable* raw = v.get();
    fake.cvars[name] = std::move(v);
    return raw;
}

ConsoleVariable* CvarSet(const char* name, const char* text) {
    return SetText(CvarGet(name, text, 0), text);
}

int ArgCount() {
    return static_cast<int>(fake.args.size());
}

// An index outside the words gives an empty string, not null. The pointer lasts only while args is
// unchanged.
const char* ArgValue(int n) {
    if (n < 0 || static_cast<size_t>(n) >= fake.args.size()) {
        return "";
    }
    return fake.args[static_cast<size_t>(n)].c_str();
}

// Words 1 and on, joined by blanks.
const char* ArgString() {
    // Static so the returned pointer outlives the call; the next call overwrites the text. The
    // words "say", "hi", "all" give "hi all".
    static std::string joined;
    joined.clear();
    for (size_t i = 1; i < fake.args.size(); ++i) {
        joined += (i > 1 ? " " : "") + fake.args[i];
    }
    return joined.c_str();
}

void AddCommandText(const char* text) {
    fake.command_texts.push_back(text ? text : "");
}

void DebugGraph(float /*value*/, int /*colour*/) {}

void GetObjectBounds(const char* /*file*/, ModelPart* /*part*/) {}

void AutoSave() {
    fake.auto_saves++;
}

// The names and texts come from strdup, so destroying the variables would not free them.
void FreeCvars() {
    for (auto& [name, v] : fake.cvars) {
        std::free(v->name);
        std::free(v->text);
    }
    fake.cvars.clear();
}

// Frees what the last test left behind when the process ends.
struct ReleaseAtExit {
    // This object is defined after fake in the same file, so it is destroyed first and can still
    // use fake's maps.
    ~ReleaseAtExit() {
        for (auto& [block, tag] : fake.blocks) {
            std::free(block);
        }
        fake.blocks.clear();
        FreeCvars();
    }
} release_at_exit;

}  // namespace

std::string FakeEngine::DevText() const {
    std::string all;
    for (const auto& s : dev_prints) {
        all += s;
    }
    return all;
}

bool FakeEngine::Printed(const std::string& text) const {
    return CountPrinted(text) > 0;
}

// Compares whole entries, one for each debug print: "a" does not match a recorded "a\n".
int FakeEngine::CountPrinted(const std::string& text) const {
    int n = 0;
    for (const auto& s : dev_prints) {
        if (s == text) {
            ++n;
        }
    }
    return n;
}

FakeEngine& Fake() {
    return fake;
}

// Blocks and variables are freed here, so pointers the game got earlier become invalid; shut a
// running game down first. Clearing the hooks returns each world service to its fallback.
EngineServices* Fake_Reset() {
    for (auto& [block, tag] : fake.blocks) {
        std::free(block);
    }
    fake.blocks.clear();
    FreeCvars();
    fake.dev_prints.clear();
    fake.broadcasts.clear();
    fake.client_prints.clear();
    fake.center_prints.clear();
    fake.sounds.clear();
    fake.configstrings.clear();
    fake.models.clear();
    fake.sound_names.clear();
    fake.images.clear();
    fake.table_limits = false;
    fake.links.clear();
    fake.unlinks.clear();
    fake.pending_writes.clear();
    fake.multicasts.clear();
    fake.unicasts.clear();
    fake.freed_tags.clear();
    fake.auto_saves = 0;
    fake.clear_object_bounds_calls = 0;
    fake.args.clear();
    fake.command_texts.clear();
    fake.trace = nullptr;
    fake.entities_in_box = nullptr;
    fake.points_visible = nullptr;
    fake.contents = nullptr;
    fake.link = nullptr;
    fake.unlink = nullptr;
    fake.set_model = nullptr;
    fake.area_portals.clear();

    // The entries are matched by position, so their order must follow EngineServices. Swapping two
    // with the same signature, such as WriteChar and WriteByte, would still compile. CvarSet fills
    // two slots.
    services = EngineServices{
        BroadcastPrint, DebugPrint,     ClientPrint,     CenterPrint,      EntitySound,     SoundAtOrigin,
        SetConfigString, GameError,     RegisterModel,   RegisterSound,    RegisterImage,   RegisterSkin,
        SetModel,       TraceBox,       ContentsAtPoint, PointsVisible,    PointsAudible,   SetAreaPortal,
        AreasConnected, LinkEntity,     UnlinkEntity,    EntitiesInBox,    PlayerMoveService, Multicast,
        Unicast,        WriteChar,      WriteByte,       WriteShort,       WriteLong,       WriteFloat,
        WriteString,    WritePosition,  WriteDir,        WriteAngle,       TagAlloc,        TagFree,
        FreeTag,        ClearObjectBounds, ShowLoadingPlaque, CvarGet,     CvarSet,         CvarSet,
        ArgCount,       ArgValue,       ArgString,       AddCommandText,   DebugGraph,      GetObjectBounds,
        AutoSave,
    };
    return &services;
}

const EngineServices* Fake_Services() {
    return &services;
}

// A value set before the game starts wins over the game's own default, since CvarGet keeps the
// text of an existing variable.
void Fake_SetCvar(const char* name, const char* value) {
    CvarSet(name, value);
}

// Returns null for a variable nobody has created, and does not create it.
const ConsoleVariable* Fake_Cvar(const char* name) {
    auto it = fake.cvars.find(name);
    return it == fake.cvars.end() ? nullptr : it->second.get();
}

int Fake_BlocksWithTag(int tag) {
    int n = 0;
    for (const auto& [block, t] : fake.blocks) {
        if (t == tag) {
            ++n;
        }
    }
    return n;
}
