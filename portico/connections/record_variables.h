// Small readers over a connection record's environment entries and over the machine's read-only name
// lists, for the variables dialogs, the connection key writer and the connect exports. Internal to
// Portico.
#pragma once

#include "omraplatform/cstring.h"
#include "portico/connect_info.h"
#include "portico/connection.h"

// The index of the record's first variable whose name equals name (without regard to case when
// ignore_case), -1 when there is none.
int PorticoFindEnvVar(const OmraConnection &record, LPCTSTR name, bool ignore_case);
// Splits entry index of the record into its name, description and value; false (outs unchanged) for an
// index outside the entries in use or a slot without "=".
bool PorticoEnvVarTexts(const OmraConnection &record, int index, CString &name, CString &description,
                        CString &value);
// Adds the record's environment entries to info's variables, in order; a slot without "=" is left out.
void PorticoAddRecordVariables(const OmraConnection &record, CConnectInfo &info);
// Whether an entry (subkey or value) of the machine key key_path is named name, without regard to case;
// a missing key is an empty list. The first such entry's name goes to *entry when given.
bool PorticoMachineListHas(LPCTSTR key_path, LPCTSTR name, CString *entry = nullptr);
// Whether name is listed under the machine's blocked names, without regard to case. When it is, the
// "Equivalent Var" of the first matching entry (blanks trimmed; empty when it has none) goes to
// *equivalent.
bool PorticoBlockedName(LPCTSTR name, CString *equivalent);
