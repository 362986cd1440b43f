#pragma once

// Diagnostic lines for whoever debugs the program, not for the user. They
// go to stderr only while the environment variable VELMORA_TRACE is set to
// something other than "" or "0"; otherwise nothing is written.
bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
