/*
 * Passes step names to one replaceable function held in a local static, and drops them while it is
 * empty.
 */
#include "frame/startup_log.h"

namespace {
StartupStepLog& Log()
{
    static StartupStepLog log;
    return log;
}
} // namespace

void SetStartupStepLog(StartupStepLog log) { Log() = std::move(log); }

void LogStartupStep(const std::string& step)
{
    if (Log())
        Log()(step);
}

void LogShutdownStep(const std::string& step)
{
    if (Log())
        Log()("shutdown: " + step);
}
