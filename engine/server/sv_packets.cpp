// Reading the server's packets. Connection requests and client packets are
// answered by the sign-on code when it exists; until then every waiting packet
// is read and dropped, so the socket wait between ticks does not wake again
// for data that nobody takes.
#include "engine/foundation/net.h"
#include "engine/server/server.h"

void SV_ReadPackets() {
    NetAddress from{};
    while (NET_GetPacket(NETSRC_SERVER, &from, &sv_incoming)) {
        SZ_Reset(&sv_incoming);
    }
}
