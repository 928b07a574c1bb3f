#include "game/framework/captions.h"

#include "game/framework/game.h"

namespace {
decltype(EngineServices::entity_sound) pass_entity_sound;
decltype(EngineServices::register_sound) pass_register_sound;

bool InRange(float v, float low, float high) {
    return v >= low && v <= high;   // false for a value that is not a number
}
}  // namespace

void Caption_InstallHooks(EngineServices& services) {
    pass_entity_sound = services.entity_sound;
    pass_register_sound = services.register_sound;
    services.entity_sound = Caption_SoundHook;
    services.register_sound = Caption_SoundIndexHook;
}

void Caption_SoundHook(Edict* ent, int channel, int sound_index, float volume, float attenuation,
                       float time_offset) {
    // Volume, attenuation and offset can come from map keys: a sound outside
    // the ranges the engine accepts is dropped here rather than ending the game.
    if (!InRange(volume, 0.0f, 1.0f) || !InRange(attenuation, 0.0f, SOUND_MAX_ATTENUATION) ||
        !InRange(time_offset, SOUND_MIN_TIME_OFFSET, SOUND_MAX_TIME_OFFSET)) {
        g_engine.debug_print("sound %i dropped: volume %f, attenuation %f, offset %f out of range\n", sound_index,
                             volume, attenuation, time_offset);
        return;
    }
    pass_entity_sound(ent, channel, sound_index, volume, attenuation, time_offset);
}

int Caption_SoundIndexHook(const char* name) {
    return pass_register_sound(name);
}

void Caption_Frame() {}

void Caption_Reset() {}

void Caption_LoadFile() {}
