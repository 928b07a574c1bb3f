// Key dispatch: where each key event goes (console toggle, menus, line
// editors, bindings) by where the keys go now.
#pragma once

#include <cstdint>

void Key_HandleEvent(int key, int down, uint32_t time);
// The console's line editor and the chat message's.
void Key_ConsoleInput(int key);
void Key_MessageInput(int key);
