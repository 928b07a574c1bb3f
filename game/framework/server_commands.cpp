/*
 * Looks at argument 1 of the console command, ignoring case, and prints the reply through
 * client_print with no entity.
 */
#include "game/framework/server_commands.h"

#include "game/framework/game.h"

void G_ServerCommand() {
    const char* command = g_engine.arg_value(1);
    if (!command) {
        command = "";
    }
    if (Str_ICompare(command, "test") == 0) {
        g_engine.client_print(nullptr, PRINT_HIGH, "Svcmd_Test_f()\n");
        return;
    }
    g_engine.client_print(nullptr, PRINT_HIGH, "Unknown server command \"%s\"\n", command);
}
