#pragma once
// One row of `make bench`'s closing table, printed for scripts/bench.sh to
// collect: "bench-row<TAB>name<TAB>floor<TAB>measured<TAB>ratio<TAB>goal", or
// "bench-row<TAB>name<TAB>FAILED<TAB>reason" when no honest ratio exists.
#include <cstdio>
#include <string>

inline void print_bench_row(const std::string& name, const std::string& floor, const std::string& measured,
                            double ratio, const std::string& goal) {
    std::printf("bench-row\t%s\t%s\t%s\t%.2f\t%s\n", name.c_str(), floor.c_str(), measured.c_str(), ratio, goal.c_str());
}

inline void print_bench_failure(const std::string& name, const std::string& reason) {
    std::printf("bench-row\t%s\tFAILED\t%s\n", name.c_str(), reason.c_str());
}
