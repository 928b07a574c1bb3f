// The file system's listing commands: "path" and "dir".
#include <cstdio>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"

void FS_PathCommand() {
    Com_Print("Current search path:\n");
    const SearchPath* base = FS_BaseMark();
    for (const SearchPath* sp = FS_SearchPaths(); sp; sp = sp->next) {
        if (sp == base) Com_Print("----------\n");
        if (sp->pack) Com_Print("%s (%i files)\n", sp->pack->path, sp->pack->count);
        else Com_Print("%s\n", sp->dir);
    }
    Com_Print("\nLinks:\n");
    for (const FileLink* link = FS_Links(); link; link = link->next) Com_Print("%s : %s\n", link->from, link->to);
}

void FS_DirCommand() {
    const char* pattern = Cmd_ArgCount() < 2 ? "*.*" : Cmd_Arg(1);
    // The game folder comes first and again as its own list entry: it is
    // listed twice.
    for (const char* dir = FS_NextSearchDir(nullptr); dir; dir = FS_NextSearchDir(dir)) {
        char findname[1024];
        const int n = std::snprintf(findname, sizeof findname, "%s/%s", dir, pattern);
        if (n < 0 || size_t(n) >= sizeof findname) continue;   // a cut pattern would list something else
        for (char* p = findname; *p; ++p)
            if (*p == '\\') *p = '/';

        Com_Print("Directory of %s\n", findname);
        Com_Print("----\n");
        int count;
        if (char** list = FS_FindAll(findname, &count, 0, 0)) {
            for (int i = 0; list[i]; ++i) {
                const char* slash = std::strrchr(list[i], '/');
                Com_Print("%s\n", slash ? slash + 1 : list[i]);
            }
            FS_FreeList(list, count);
        }
        Com_Print("\n");
    }
}
