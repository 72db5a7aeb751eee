// What may be stored as a connection name, a variable name and a value: the one set of rules that every
// writer of the store checks before it writes (the portico command's add, edit, vars and import, the
// Setup and Set User Variable dialogs, and the data-source entry points), so that what one path takes
// every reader can read back and every other path can find again.
//
// A connection name is also the name of its ODBC data source, a section of unixODBC's odbc.ini:
//   - 1 to PORTICO_MAX_NAME characters;
//   - no blank (space or tab) at either end: the record drops trailing spaces and unixODBC drops blanks
//     around a section name, so such a name would name two things;
//   - no control character (codes below 32 and 127);
//   - none of \ (a key path separator), [ ] and = (they end a section name or an odbc.ini entry);
//   - not beginning with ; or # (odbc.ini reads such a line as a comment);
//   - not one of the names unixODBC keeps for itself: "ODBC Data Sources", "ODBC", "Default", and not
//     "@@@", the section that finds the installer's hive (compared without regard to case).
// A variable name: 1 to PORTICO_MAX_NAME characters, no blank at either end, no control character, no
// backslash.
// A value (of a connection field, or a variable's value or description): at most PORTICO_MAX_VALUE
// characters, no control character.
// A connection as a whole: at most PORTICO_MAX_VARIABLES variables of its own.
//
// Each check returns an empty text when the input is acceptable, else one line saying what is wrong,
// in the same words on every path, e.g. "\" Sp\" cannot name a connection: it begins or ends with a
// blank". Control characters in the line are shown escaped (\n, \t, \033).
#pragma once

#include "omraplatform/cstring.h"
#include "portico/export.h"

struct OmraConnection;

// The longest connection or variable name (a registry key name the listing reads back whole).
#define PORTICO_MAX_NAME 127
// The longest value: a value of this length and its NUL fill the 1,024 bytes the store's key reader
// takes for one value.
#define PORTICO_MAX_VALUE 1023
// The most variables one connection keeps.
#define PORTICO_MAX_VARIABLES 4096

PORTICO_API CString PorticoConnectionNameProblem(LPCTSTR name);
PORTICO_API CString PorticoVariableNameProblem(LPCTSTR name);
// what names the value for the line: "server", "the value of variable A", ...
PORTICO_API CString PorticoValueProblem(LPCTSTR what, LPCTSTR value);
// A variable as a whole: its name, value and description. *at (when given) says which was at fault.
enum { PORTICO_VARIABLE_NAME, PORTICO_VARIABLE_DESCRIPTION, PORTICO_VARIABLE_VALUE };
PORTICO_API CString PorticoVariableProblem(LPCTSTR name, LPCTSTR description, LPCTSTR value, int *at = nullptr);
// A record as a whole: its name, each text field (the password included) and each environment entry.
PORTICO_API CString PorticoRecordProblem(const OmraConnection &record);

// text with its control characters escaped (\n, \r, \t, else \ and three octal digits), for showing a
// text that may hold them on one line.
PORTICO_API CString PorticoEscapeControls(LPCTSTR text);
