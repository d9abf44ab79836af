#pragma once
// Start-up timing: with TENVO_STARTUP_REPORT=<file> in the environment the
// program writes, when start-up is complete, the milliseconds since the
// process started into that file (one number and a newline).

// Milliseconds since the process started (from the kernel's start time);
// -1 when it cannot be read.
long long MillisecondsSinceProcessStart();
void WriteStartupReport();

// Whole-program test seams, read from the environment:
// TENVO_TEST_TRACK_A=<file> puts that file in deck A's play list and loads it
// at the end of start-up (the play list window cannot add tracks yet);
// TENVO_STATE_REPORT=<file> gets "name=value" lines of the windows' state
// when the shutdown begins.
const char* TestTrackForDeckA();
void WriteStateReport(const char* const* names, const double* values, int count);
