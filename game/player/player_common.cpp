// Small helpers shared by the player code: console-variable tests, bounded
// numbers from user info, angle and position conversions, the login flash.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/base/game.h"
#include "game/player/player_local.h"
#include "shared/names.h"

namespace {

// Reads settings out of the user info text, converts angles and positions to 16-bit network
// values, maps entities to client slots and sends the muzzle flash message. Bad or extreme numbers
// end in a fallback or a limit instead of an error. Player_InfoSet relies on Player_InfoDeleteAll,
// so one pair per key remains.
constexpr float DEFAULT_FOV = 90.0f;
constexpr float MAX_FOV = 160.0f;

}  // namespace

int Player_InfoNumber(const char* text, int low, int high, int fallback) {
    return Text_ToInt(text, low, high, fallback);
}

void Player_InfoDeleteAll(char* userinfo, const char* key) {
    // Each pass removes one pair, so the text's length bounds the loop.
    for (int pass = 0; pass < MAX_INFO_STRING; ++pass) {
        const size_t before = std::strlen(userinfo);
        Info_DeleteKey(userinfo, key);
        // An unchanged length means that no pair with this key was left to remove.
        if (std::strlen(userinfo) == before) {
            return;
        }
    }
}

void Player_InfoSet(char* userinfo, const char* key, const char* value) {
    Player_InfoDeleteAll(userinfo, key);
    Info_SetValue(userinfo, key, value);
}

float Player_FieldOfView(const char* userinfo) {
    if (G_IsDeathmatch() && (Player_DmFlags() & DF_FIXED_FOV)) {
        return DEFAULT_FOV;
    }
    const int fov = Player_InfoNumber(Info_GetValue(userinfo, "fov"), INT_MIN, INT_MAX, 0);
    // Zero and negative values give 90, and 200 is cut to 160.
    if (fov < 1) {
        return DEFAULT_FOV;
    }
    if (fov > MAX_FOV) {
        return MAX_FOV;
    }
    return static_cast<float>(fov);
}

int16_t Player_AngleToShort(float degrees) {
    // Truncated to a whole number, then wrapped to 16 bits.
    if (!std::isfinite(degrees)) {
        return 0;
    }
    const double turns = static_cast<double>(degrees) * 65536.0 / 360.0;
    // The remainder is taken before the cast, so a huge finite angle still fits. For example, 270
    // degrees gives 49152, stored as -16384.
    const long long whole = static_cast<long long>(std::fmod(turns, 65536.0));
    return static_cast<int16_t>(static_cast<uint16_t>(whole & 0xffff));
}

float Player_ShortToAngle(int value) {
    return static_cast<float>(value) * (360.0f / 65536.0f);
}

int16_t Player_ToEighths(float value) {
    const float eighths = value * 8.0f;
    // Only NaN differs from itself. Other values saturate at the 16-bit limits, and 10.3 becomes
    // 82 by truncation.
    if (!(eighths == eighths)) {
        return 0;
    }
    if (eighths >= 32767.0f) {
        return 32767;
    }
    if (eighths <= -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(eighths);
}

int Player_Slot(const Edict* ent) {
    if (!ent || !g_edicts) {
        return -1;
    }
    const int n = G_EntityNumber(ent);
    // Entity 1 is slot 0; entity 0, the world, gives -1.
    return (n >= 1 && n <= game.maxclients) ? n - 1 : -1;
}

void Player_SendMuzzleFlash(Edict* ent, int kind) {
    g_engine.write_byte(svc_muzzleflash);
    g_engine.write_short(G_EntityNumber(ent));
    g_engine.write_byte(kind);
    g_engine.send_multicast(ent->s.origin, MC_VISIBLE);
}
