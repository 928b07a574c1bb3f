// libmswsock.so: the socket extension calls. The stand-in does not offer
// them; each one fails cleanly with WSAEOPNOTSUPP so a caller can fall back.
#define BV_WINSOCK_BUILD 1
#include "sys/winsock_api.h"

#include <cstring>

WS_API int WSARecvEx(SOCKET /*s*/, char* /*buf*/, int /*len*/, int* /*flags*/) {
    WSASetLastError(WSAEOPNOTSUPP);
    return SOCKET_ERROR;
}

WS_API int TransmitFile(SOCKET /*s*/, void* /*file*/, uint32_t /*bytes_to_write*/, uint32_t /*bytes_per_send*/,
                        void* /*overlapped*/, void* /*buffers*/, uint32_t /*flags*/) {
    WSASetLastError(WSAEOPNOTSUPP);
    return 0;
}

WS_API int AcceptEx(SOCKET /*listen_socket*/, SOCKET /*accept_socket*/, void* /*output*/, uint32_t /*receive_length*/,
                    uint32_t /*local_address_length*/, uint32_t /*remote_address_length*/, uint32_t* bytes_received,
                    void* /*overlapped*/) {
    if (bytes_received) *bytes_received = 0;
    WSASetLastError(WSAEOPNOTSUPP);
    return 0;
}

WS_API void GetAcceptExSockaddrs(void* /*output*/, uint32_t /*receive_length*/, uint32_t /*local_address_length*/,
                                 uint32_t /*remote_address_length*/, WS_sockaddr** local_address, int* local_length,
                                 WS_sockaddr** remote_address, int* remote_length) {
    // Nothing was ever accepted, so there are no addresses to hand out.
    if (local_address) *local_address = nullptr;
    if (local_length) *local_length = 0;
    if (remote_address) *remote_address = nullptr;
    if (remote_length) *remote_length = 0;
}
