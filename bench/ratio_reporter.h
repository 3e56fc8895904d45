// The console report of Google Benchmark, keeping the real time of every case so that a program can
// print its ratios (the plug-in's cost against the same work done directly) after the usual report.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pgnbench {

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& tabRuns) override {
        // With repetitions the median stands for the case; otherwise its one run.
        for (const Run& stRun : tabRuns) {
            if (stRun.error_occurred) continue;
            const std::string sName = stRun.run_name.str();
            if (stRun.run_type == Run::RT_Aggregate && stRun.aggregate_name == "median")
                m_mapMedians[sName] = stRun.GetAdjustedRealTime();
            else if (stRun.run_type == Run::RT_Iteration)
                m_mapTimes[sName] = stRun.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(tabRuns);
    }

    // The real time of a case in the benchmark's unit, or a negative value when it did not run.
    double dTime(const std::string& sName) const {
        if (const auto it = m_mapMedians.find(sName); it != m_mapMedians.end()) return it->second;
        if (const auto it = m_mapTimes.find(sName); it != m_mapTimes.end()) return it->second;
        return -1;
    }

    // Both cases ran and the ratio of the first to the second can be taken.
    bool bPair(const std::string& sFirst, const std::string& sSecond, double& dFirst, double& dSecond) const {
        dFirst = dTime(sFirst);
        dSecond = dTime(sSecond);
        return dFirst >= 0 && dSecond > 0;
    }

private:
    std::map<std::string, double> m_mapTimes;
    std::map<std::string, double> m_mapMedians;
};

}  // namespace pgnbench
