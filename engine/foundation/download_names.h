// The files a server sends and a client accepts by download: the kinds of
// file a level is made of, in the folders they live in, by a plain game path.
#pragma once

// True when the name is one folder of the game and one level file kind:
// never a library, program, configuration or save file, never a path that
// could leave the game folder, never a '\'.
bool Download_NameServable(const char* name);
