#pragma once
// A seam that records the start-up (and shutdown) steps in the order they run, for tests
// that check the order. Off unless a log is set. User-interface thread.

#include <functional>
#include <string>

using StartupStepLog = std::function<void(const std::string& step)>;

// Installs log (an empty function switches recording off).
void SetStartupStepLog(StartupStepLog log);
void LogStartupStep(const std::string& step);
// The shutdown's steps go to the same log, as "shutdown: " + step.
void LogShutdownStep(const std::string& step);
