// Channels: the process-wide channel table and the record of one connection to a server.
//
// A caller knows a channel only by its instance value, the index of its slot in the table. The table
// grows by one slot when no slot is free and never shrinks, so records can move: hold instance values,
// never record addresses across calls that may connect.
#pragma once

#include <cstdint>

#include "transport/connect_steps.h"
#include "transport/transport.h"
#include "trlipc.h"

namespace trl {

struct ipc_channel;

// The dump hook of a channel: the event dumper when the channel was opened with a debug level of 1 or
// more, else null.
using ipc_dump_hook = void (*)(int event, const ipc_channel *channel, int value);

enum : int32_t {
  IPC_PROTOCOL_SOCKET = 0,
  IPC_PROTOCOL_PIPE = 2,
  IPC_PROTOCOL_FREE = 3,  // the slot is free
};

enum : uint8_t { IPC_SIDE_CLIENT = 0, IPC_SIDE_SERVER = 1 };

struct ipc_channel {
  int32_t connection_id;       // process-wide running number, shown in every event dump
  int32_t protocol;            // IPC_PROTOCOL_*
  int32_t protocol_id;         // always 5; shown in the connection dump
  tp_endpoint endpoint;        // socket descriptor or pipe slot, with the transport's state of the connection
  int32_t async_count;         // asynchronous-communications nesting
  int32_t pseudo_async;        // never set by this library
  uint8_t group;               // the RPI group; every packet carries it
  uint8_t side;                // IPC_SIDE_CLIENT for every channel this library opens
  uint16_t max_packet_length;  // 32767 until the transport's connect sets its own (920 for sockets)
  int32_t message_counter;     // taken, then incremented, for every message built on the channel
  ipc_buffer *last_sent;       // what a resend request of the other side sends again; owned, may be null
  const TransportOps *ops;     // from the transport registry; null for an unknown protocol
  ipc_dump_hook dump_hook;
};

// The record of instance: 0 with *channel set, IPCERR_NO_CHANNEL (703) when instance is negative or not
// below the table size, IPCERR_CHANNEL_CLOSED (704) when the slot is free. Not reported.
int ipc_find_channel(int instance, ipc_channel **channel);

// After a failed transport operation (result failed, not 0) whose result the message layer passes on
// unreported: sets the message layer's last error to the transport's stored code and text, so that a
// caller who reads it learns the transport's failure rather than an older or a zero code. A transport
// that recorded nothing gives failed itself. Returns the code set.
int ipc_take_transport_error(const ipc_channel *channel, int failed);

// The instance value of a record of the table, or -1.
int ipc_channel_instance(const ipc_channel *channel);

// The stages of ipc_connect, which runs them in order; the connect steps (transport/connect_steps.h)
// run them one at a time for a diagnosis. Each returns 0 or a code that is not yet reported, and leaves
// the channel as it is: the caller reports and closes.
//
// channel_open: registers the descriptor table, adds a record to the table (*instance) and connects the
// transport to host and service. A failed transport connect returns the transport's code with the last
// error set to it and *transport_failed true (it is not reported again).
int channel_open(const char *host, char *service, int group, int protocol, int debug_level, void *descriptor_table,
                 int *instance, bool *transport_failed);
// channel_login: the login request; IPCERR_LOGIN when the exchange failed, else the server's login
// status (also in *status). *reconnect and *server_message are the server's texts (the caller frees them).
int channel_login(int instance, void *login, char **reconnect, int32_t *status, char **server_message);
// channel_reconnect: nothing when reconnect does not begin with #; otherwise leaves the dispatcher and
// connects to the port reconnect names on host, waiting the reconnect delay before each of up to 47
// attempts (IPCERR_RECONNECT when all fail). progress, when given, hears about the waits and attempts.
int channel_reconnect(int instance, const char *host, char *reconnect, ipc__reconnect_progress progress,
                      void *context);

// How long the reconnect sleeps before each attempt, in milliseconds (3000). Tests shorten it.
void ipc_set_reconnect_delay_ms(int milliseconds);

}  // namespace trl
