/*
 * The comparison reduces Str_ICompareFull's result to its sign; the other two functions do
 * nothing.
 */
#include "game/framework/text_files.h"

#include "shared/shared.h"

void Text_LoadCharmap() {}

void Text_ConvertCharset(char* /*text*/, const char* /*label*/) {}

int Text_CompareFolded(const char* a, const char* b) {
    const int result = Str_ICompareFull(a, b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}
