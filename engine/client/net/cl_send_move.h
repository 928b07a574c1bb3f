// The move packet: each frame's command goes to the server with the two
// before it, or, while connecting, the download's chunk requests and the
// keep-alive.
#pragma once

void CL_SendMove();
