/*
 * Scales the sampler's fractions to percentages, 0.25 becoming 25. One sample gives both figures,
 * so GetProgramUsage is only as fresh as the last GetCpuUsage call.
 */
#include "mixers/cpu_usage.h"

CDaxCpuUsage::CDaxCpuUsage(std::string statFile, std::string selfStatFile)
    : m_statFile(std::move(statFile)), m_selfStatFile(std::move(selfStatFile)), m_sampler(m_statFile, m_selfStatFile)
{
    Init();
}

void CDaxCpuUsage::Init()
{
    m_sampler = platform::ProgramLoadSampler(m_statFile, m_selfStatFile);
    m_sampler.Sample();
    m_program = 0.0;
}

double CDaxCpuUsage::GetCpuUsage()
{
    const platform::ProgramLoadSampler::Load load = m_sampler.Sample();
    m_program = 100.0 * load.program;
    return 100.0 * load.machine;
}
