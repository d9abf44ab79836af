#pragma once
// Start-up timing: with TENVO_STARTUP_REPORT=<file> in the environment the
// program writes, when start-up is complete, the milliseconds since the
// process started into that file (one number and a newline).

// Milliseconds since the process started (from the kernel's start time);
// -1 when it cannot be read.
long long MillisecondsSinceProcessStart();
void WriteStartupReport();
