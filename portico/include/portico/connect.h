// Connecting: the process-wide connect state, the conversions between a CConnectInfo and the connect
// request record of TRLIPC (rpi_connect_info), and the stripping of initialization variables.
// CConnectInfo::TestConnectionInformation (connect_info.h) tries a connection against the server.
#pragma once

#include "portico/connect_info.h"
#include "portico/export.h"
#include "trlipc.h"

// The process-wide connect state: one per process, created when Portico is loaded, unlocked (use
// Portico from one thread at a time).
struct PorticoConnectState {
  CConnectInfo last_connect;  // the info of the last successful connect, with the variables last applied
  int connected = 0;          // last_connect is valid; never reset
  CConnectInfo pending_save;  // the info whose variables wait to be saved
  int unsaved = 0;            // variables were changed and not yet saved
};
// The state; it belongs to Portico and lives as long as the library is loaded.
PORTICO_API PorticoConnectState &PorticoGetConnectState();

// Fills request from info: server and port (at most 100 characters each), service, user, password and
// path (at most 50 each); each text field's unused characters are zeroed and its last byte is left as it
// was (0 in a zeroed request). The 500-byte variable area is zeroed, then slot i holds "name=value" of
// the info's variable i cut to 49 characters, for the first ten. The five levels are copied. The protocol
// selector and the alignment bytes are not touched.
PORTICO_API void InfoToConnectRequest(const CConnectInfo &info, rpi_connect_info *request);
// Fills info from request: the six texts, the five levels, and a variable (empty description) for each
// slot that is not blank: name before the first "=", value after it, each without leading white space;
// a slot without "=" gives an empty name and the whole text as value. Variables are appended.
PORTICO_API void ConnectRequestToInfo(const rpi_connect_info *request, CConnectInfo &info);

// Removes from info every variable whose name is (exactly) an entry of the machine's
// "SOFTWARE\OMRA\Connection Variables"; without that key the info is unchanged.
PORTICO_API void OmraRemoveConnectionVariables(CConnectInfo &info);
