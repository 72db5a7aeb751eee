// Stored-password scrambling for programs that scramble or unscramble passwords themselves. The form
// is the one CEncrypt (OmraUtils) writes and reads; a form from either is read by the other.
#pragma once

#include "portico/export.h"

extern "C" {

// EncrptConnectPwd: the 50-character scrambled form of the password, in Portico's buffer; null for a
// null password. An empty password is scrambled too (it reads back as empty). Only the first 24
// characters of a password come back; one of 126 characters or more is scrambled as its first 125.
PORTICO_API const char *EncrptConnectPwd(const char *password);
// DecrptConnectPwd: the password read from a scrambled form, in Portico's buffer; null for a null form.
PORTICO_API const char *DecrptConnectPwd(const char *scrambled);

}  // extern "C"
