/*
 * Puts a map into the collision model and runs player movement against it. Both loaders end in the
 * same step that hands a compiled map's bytes to the collision model, so a map has to be loaded
 * before a command is run. The trace and contents callbacks query that model and share one pair of
 * global counters; a run feeds each move's resulting state into the next.
 */
#include "support/pm_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/foundation/common.h"

PmFixtureCounts pm_fixture_counts;

namespace {

// Any non-empty pointer serves as the world: it is only compared, never read.
char world_marker;

bool LoadFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        unsigned checksum = 0;
        CMod_LoadFromBuffer(path.filename().string().c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()), &checksum);
    } catch (const ComError& e) {
        // A refused map arrives as an exception; turning it into a false return lets the test
        // report the reason and go on.
        if (error) *error = e.what();
        return false;
    }
    return true;
}

}  // namespace

bool PmFixture_LoadMap(const std::string& name, std::string* error) {
    return LoadFile(std::filesystem::path(BV_FIXTURE_DIR) / "maps" / (name + ".bsp"), error);
}

bool PmFixture_LoadMapText(const std::string& text, std::string* error) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("bramvel_pm_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto src = dir / "map.map";
    const auto out = dir / "map.bsp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(src, std::ios::binary) << text;
    const std::string cmd = std::string(BV_BINARY_DIR) + "/bin/bvmapc --quiet -o '" + out.string() + "' '" +
                            src.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    if (status != 0) {
        if (error) {
            // The log has to be read before the folder is removed below.
            std::ifstream log(dir / "log.txt");
            *error = "bvmapc failed: " + std::string(std::istreambuf_iterator<char>(log), {});
        }
        std::filesystem::remove_all(dir);
        return false;
    }
    const bool ok = LoadFile(out, error);
    std::filesystem::remove_all(dir);
    return ok;
}

TraceResult PmFixture_Trace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    pm_fixture_counts.traces++;
    TraceResult tr = CM_TraceBox(start, end, mins, maxs, 0, PM_FIXTURE_MASK);
    // A fraction of 1 means the box reached the end unhindered, so no entity is set.
    if (tr.fraction < 1.0f) {
        tr.entity = PmFixture_World();
    }
    return tr;
}

int PmFixture_Contents(const Vector3& point) {
    pm_fixture_counts.contents++;
    return CM_ContentsAtPoint(point, 0);
}

Edict* PmFixture_World() {
    return reinterpret_cast<Edict*>(&world_marker);
}

PlayerMove PmFixture_Record(const PlayerMoveState& state, const UserCommand& command) {
    PlayerMove pm{};
    pm.state = state;
    pm.command = command;
    pm.trace_fn = PmFixture_Trace;
    pm.contents_fn = PmFixture_Contents;
    return pm;
}

PlayerMoveState PmFixture_StateAt(float x, float y, float z, int move_type, int gravity) {
    PlayerMoveState s{};
    s.move_type = move_type;
    // Positions are stored in eighths of a unit: 24.1 becomes 192.8, is rounded to 193 and reads
    // back as 24.125. The 16-bit field reaches up to 4095.875 units.
    s.origin[0] = static_cast<int16_t>(std::lround(x * 8.0f));
    s.origin[1] = static_cast<int16_t>(std::lround(y * 8.0f));
    s.origin[2] = static_cast<int16_t>(std::lround(z * 8.0f));
    s.gravity = static_cast<int16_t>(gravity);
    return s;
}

UserCommand PmFixture_Command(int msec, int forward, int side, int up, float pitch, float yaw) {
    UserCommand cmd{};
    cmd.msec = static_cast<uint8_t>(msec);
    cmd.forward_move = static_cast<int16_t>(forward);
    cmd.side_move = static_cast<int16_t>(side);
    cmd.up_move = static_cast<int16_t>(up);
    cmd.angles[PITCH] = static_cast<int16_t>(std::lround(pitch * 65536.0f / 360.0f));
    // A full turn is 65536 steps. The mask wraps the yaw: 270 degrees gives 49152, which as a
    // signed 16-bit value is -16384, the same as -90 degrees.
    cmd.angles[YAW] = static_cast<int16_t>(static_cast<int32_t>(std::lround(yaw * 65536.0f / 360.0f)) & 0xffff);
    return cmd;
}

PlayerMove PmFixture_Run(PlayerMoveState& state, const UserCommand& command, int count) {
    PlayerMove pm{};
    for (int i = 0; i < count; i++) {
        // A new record for each move means that only the state carries over. With a count of 0 the
        // state is untouched and the returned record is all zero, without callbacks.
        pm = PmFixture_Record(state, command);
        Pm_PlayerMove(&pm);
        state = pm.state;
    }
    return pm;
}

Vector3 PmFixture_Origin(const PlayerMoveState& state) {
    return {state.origin[0] * 0.125f, state.origin[1] * 0.125f, state.origin[2] * 0.125f};
}
