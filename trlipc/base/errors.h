// The runtime's error code families, each one table of (name, code, text) from which its enum and its
// texts come, and the last-error store of a family. This is the bottom layer: the packing engine, the
// transports and the message layer all report through it, and it includes none of them.
#pragma once

#include <cstdint>

namespace trl {

// ipcerr: the message layer.
#define TRL_IPC_ERRORS(X)                                                                                  \
  X(IPCERR_PACK, 700, "Previous PACK error caused problems")                                              \
  X(IPCERR_SERVER_STOPPED, 701, "Server has been stopped by request.")                                    \
  X(IPCERR_PROTOCOL, 702, "Unknown protocol value.")                                                      \
  X(IPCERR_NO_CHANNEL, 703, "Instance value does not correspond to a communications channel.")             \
  X(IPCERR_CHANNEL_CLOSED, 704, "Trying to shutdown channel when it already is.")                         \
  X(IPCERR_NO_OK, 705, "Did not received expected OK packet for multiple packet message.")                 \
  X(IPCERR_RETRIES, 706, "Failed to send message after so many retries.")                                 \
  X(IPCERR_SYSTEM_MESSAGE, 707, "Cannot generate system messages")                                        \
  X(IPCERR_DOUBLE_RESEND, 708, "Got resend message when resend message has also been sent.")              \
  X(IPCERR_SEQUENCE, 709, "Packets are out of sequence with a multiple packet message.")                  \
  X(IPCERR_WRONG_GROUP, 710, "Received message for wrong RPI group.")                                     \
  X(IPCERR_LOGIN, 711, "Cannot complete login request to server.")                                        \
  X(IPCERR_NO_CHANNELS, 712, "No communication channels open.")                                           \
  X(IPCERR_STOP_MESSAGE, 713, "Cannot construct a stop communications message.")                          \
  X(IPCERR_CHANNEL_LOST, 714, "Problem with communication channel or other side terminated communications.") \
  X(IPCERR_CHANNEL_NOT_FOUND, 715, "Communication channel cannot be found with given instance value.")    \
  X(IPCERR_ASYNC_NOT_FOUND, 716, "Cannot find registered asyncronous request.")                           \
  X(IPCERR_ASYNC_FORCE, 717, "Cannot force a psuedo-asyncronous call to be used with a real asyncronous call.") \
  X(IPCERR_ASYNC_MESSAGE, 718, "Did not receive same message number from other side in psuedo-asyncronous call.") \
  X(IPCERR_RECONNECT, 719, "Cannot reconnect to server.")                                                 \
  X(IPCERR_HEADER, 720, "Cannot receive packet header.")                                                  \
  X(IPCERR_BODY, 721, "Cannot receive packet body.")                                                      \
  X(IPCERR_SERVER_ABORTED, 722, "Server aborted... Look in log file.")                                    \
  X(IPCERR_SERVER, 723, "Server error.")

// ipcsocerr: the socket transport.
#define TRL_SOCKET_ERRORS(X)                                                                               \
  X(SOCERR_PACK, 600, "Previous PACK error caused problems")                                              \
  X(SOCERR_HOST, 601,                                                                                     \
    "Host information not found.  Check the \"hosts\" file in the \"etc\" directory for correct information.") \
  X(SOCERR_SERVICE, 602,                                                                                  \
    "Service information not found.  Check the \"services\" file in the \"etc\" directory for correct "   \
    "information.")                                                                                       \
  X(SOCERR_SOCKET, 603, "Socket endpoint on client connot be created.")                                   \
  X(SOCERR_CONNECT, 604,                                                                                  \
    "Socket endpoint cannot be created on server. Check that the dispatcher is listening and the service " \
    "name/port number is correct.")                                                                       \
  X(SOCERR_SHUTDOWN, 605, "Socket cannot be shutdown.")                                                   \
  X(SOCERR_SEND, 606, "Cannot send data through the socket.")                                             \
  X(SOCERR_RECEIVE_HEADER, 607, "Cannot receive a packet header through the socket channel.")             \
  X(SOCERR_RECEIVE, 608, "Cannot receive a packet body through the socket channel.")                      \
  X(SOCERR_SENSE, 609, "Not possible to sense data through the socket channel.")                          \
  X(SOCERR_LISTEN_SOCKET, 610, "Cannot set up a socket to listen for connection requests.")               \
  X(SOCERR_BIND, 611, "Cannot bind to the listening socket.")                                             \
  X(SOCERR_LISTEN, 612, "The listening socket went deaf.")                                                \
  X(SOCERR_ACCEPT, 613, "Cannot create socket for communication.")                                        \
  X(SOCERR_NONBLOCK, 614, "Cannot make the socket channel non-blocking.")                                 \
  X(SOCERR_BLOCK, 615, "Cannot make the socket channel blocking.")                                        \
  X(SOCERR_TUNE, 616, "Cannot tune the socket.")                                                          \
  X(SOCERR_CLOSE, 617, "Not able to close down socket.")                                                  \
  X(SOCERR_SHORT_SEND, 618, "Could not send all data for packet. Most likely network problem.")           \
  X(SOCERR_PEER_CLOSED, 619, "Received no data through socket. Most likely the other side has a problem.") \
  X(SOCERR_SIGNAL_HANDLER, 620, "Cannot set signal handler for asyncronous sockets.")                     \
  X(SOCERR_SIGNAL_ENABLE, 621, "Cannot enable signal handler for asyncronous sockets.")                   \
  X(SOCERR_SELECT, 622, "Socket select error.")                                                           \
  X(SOCERR_ASYNC_MODE, 623, "Cannot put socket into asyncronous mode.")                                   \
  X(SOCERR_SEND_DATA, 624, "Cannot send data through socket.")

// ipcwpipeerr: the pipe transport.
#define TRL_PIPE_ERRORS(X)                                                                                 \
  X(PIPEERR_CREATE, 1100, "Can't create pipe.")                                                           \
  X(PIPEERR_DUPLICATE, 1101, "Can't duplicate pipe handle for inheritance.")                              \
  X(PIPEERR_PROCESS, 1102, "Can't create server process.")                                                \
  X(PIPEERR_ARGUMENT, 1103, "Can't get pipe handle values from command line argument.")                   \
  X(PIPEERR_CONNECT, 1104, "Can't connect to named pipe.")                                                \
  X(PIPEERR_INDEX, 1105, "Invalid pipe index.")                                                           \
  X(PIPEERR_SEND, 1106, "Can't send data through pipe.")                                                  \
  X(PIPEERR_SHORT_SEND, 1107, "Failed to send correct amount of info through the pipe.")                  \
  X(PIPEERR_RECEIVE, 1108, "Can't receive data from pipe.")                                               \
  X(PIPEERR_PEEK, 1109, "Can't peek at pipe.")

// The packing engine's codes (800 to 818; 811, 814 and 815 are not used). Their texts say what went
// wrong; the pack error entry of the log shows only the number. packbld/packgen failures and descriptor
// look-ups are reported where they arise and then returned as 1; extraction failures (800, 801, 817) and
// the EL failures (812, 813) are returned as they are.
#define TRL_PACK_ERRORS(X)                                                                                 \
  X(PACKERR_OUTSIDE, 800, "a value does not lie wholly inside the packet, or a bad offset or count")      \
  X(PACKERR_STRUCT_COUNT, 801, "a structure argument has a negative count")                               \
  X(PACKERR_TYPE, 802, "not a type code of 1 to 13 nor a structure of the group")                         \
  X(PACKERR_FL_BUILD, 803, "a FL element could not be converted when building")                           \
  X(PACKERR_DB_BUILD, 804, "a DB element could not be converted when building")                           \
  X(PACKERR_FL_EXTRACT, 805, "a FL element could not be converted when extracting")                       \
  X(PACKERR_DB_EXTRACT, 806, "a DB element could not be converted when extracting")                       \
  X(PACKERR_SLICE, 807, "a slice could not be copied into a sub-packet")                                  \
  X(PACKERR_MAX_LENGTH, 808, "the maximum packet length is not larger than the header")                   \
  X(PACKERR_FUNCTION, 809, "the message number is outside the group's table")                             \
  X(PACKERR_GROUP, 810, "no table is registered for the group number")                                    \
  X(PACKERR_EL_LAST, 812, "an EL argument is the last argument")                                          \
  X(PACKERR_EL_NEXT, 813, "the argument after an EL is not counted by it")                                \
  X(PACKERR_TOO_LONG, 816, "a packet would be longer than 2,000,000,000 bytes")                           \
  X(PACKERR_DYNA_COUNT, 817, "a DYNA argument has a count other than 0")                                  \
  X(PACKERR_DYNA_ELEMENT, 818, "a DYNA element has type 10 to 13 or a count of 0")

// The memory errors of the fatal path.
#define TRL_MEMORY_ERRORS(X)                                                                               \
  X(MEMERR_GET_NO_CLEAR, 17000, "memory get no clear")                                                    \
  X(MEMERR_GET_CLEAR, 17001, "memory get clear")                                                          \
  X(MEMERR_REALLOC_CLEAR, 17002, "memory reallocate clear")                                               \
  X(MEMERR_GET, 17003, "memory get")

#define TRL_ERROR_ENUMERATOR(name, code, text) name = code,
enum : int32_t { TRL_IPC_ERRORS(TRL_ERROR_ENUMERATOR) };
enum : int32_t { TRL_SOCKET_ERRORS(TRL_ERROR_ENUMERATOR) };
enum : int32_t { TRL_PIPE_ERRORS(TRL_ERROR_ENUMERATOR) };
enum : int32_t { TRL_PACK_ERRORS(TRL_ERROR_ENUMERATOR) };
enum : int32_t { TRL_MEMORY_ERRORS(TRL_ERROR_ENUMERATOR) };
#undef TRL_ERROR_ENUMERATOR

// One row of a family's table.
struct ErrorEntry {
  int32_t code;
  const char *name;
  const char *text;
};

// One code family: its rows in code order.
struct ErrorFamily {
  int32_t first;  // the first row's code
  int32_t count;  // rows
  const ErrorEntry *entries;
  // The row of code, or null when code is not of the family.
  const ErrorEntry *find(int32_t code) const;
  // The table text of code, or null when code is not of the family.
  const char *text(int32_t code) const;
};
extern const ErrorFamily kIpcErrors;     // 700 to 723
extern const ErrorFamily kSocketErrors;  // 600 to 624
extern const ErrorFamily kPipeErrors;    // 1100 to 1109
extern const ErrorFamily kPackErrors;    // 800 to 818, without 811, 814 and 815
extern const ErrorFamily kMemoryErrors;  // 17000 to 17003

// A last-error store: a code and an owned text (or the static empty text, or none before the first
// set). get_set has the contract of ipc_getset_last_error: mode 0 reads (*code := the code; result the
// text, null before the first set); mode > 0 takes the text from the family's table for *code (none for
// a code outside it); any mode other than 0 then stores *code and a copy of the text (the static empty
// text for none or an empty text) and returns the stored text, valid until the next set.
class ErrorStore {
 public:
  explicit constexpr ErrorStore(const ErrorFamily &family) : family_(family) {}
  const char *get_set(int mode, int *code, const char *text);
  // Back to the state of a new process; for tests.
  void reset();

 private:
  const ErrorFamily &family_;
  int32_t code_ = 0;
  char *text_ = nullptr;
  bool owned_ = false;
};

}  // namespace trl
