// Placeholder: the frame owner replaces this file (keep these declarations).
#pragma once
void sendLine(const char* format, ...);   // to the GUI (stdout), flushed
void sendError(const char* format, ...);  // diagnostics (stderr)
