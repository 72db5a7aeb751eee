// Export marker of Portico: only what carries PORTICO_API leaves libportico.so.
#pragma once

#if defined(_WIN32)
#  if defined(PORTICO_BUILDING)
#    define PORTICO_API __declspec(dllexport)
#  else
#    define PORTICO_API __declspec(dllimport)
#  endif
#else
#  define PORTICO_API __attribute__((visibility("default")))
#endif
