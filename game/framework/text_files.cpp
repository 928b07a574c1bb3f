#include "game/framework/text_files.h"

void Text_LoadCharmap() {}

void Text_ConvertCharset(char* /*text*/, const char* /*label*/) {}
